/*
 * Wraps a stdio stream so that a failure anywhere between open and close ends as one message.
 * Writing and flushing return nothing: they record the first errno, then skip further work, and
 * close turns that record into the error text.
 */
#include "hosts/desktop/output_file.h"

#include <cerrno>
#include <cstring>

#include "engine/image/image.h"

namespace talvorinda {

OutputFile::~OutputFile() {
    if (file_) std::fclose(file_);
}

bool OutputFile::open(const std::string& path, std::string& error) {
    path_ = path;
    failure_ = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) error = "cannot write '" + path + "': " + std::strerror(errno);
    return file_ != nullptr;
}

void OutputFile::note() {
    // EIO stands in when errno is 0, because a stored 0 would read as success.
    if (!failure_) failure_ = errno ? errno : EIO;
}

void OutputFile::write(std::string_view text) {
    if (!file_ || failure_) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) note();
}

void OutputFile::flush() {
    if (!file_ || failure_) return;
    errno = 0;
    if (std::fflush(file_) != 0) note();
}

bool OutputFile::close(std::string& error) {
    if (!file_) return failure_ == 0;
    flush();
    errno = 0;
    // Catches a failed write made straight through stream(), which write() never saw.
    if (std::ferror(file_) && !failure_) note();
    if (std::fclose(file_) != 0) note();
    // The stream is gone even when fclose fails, so the destructor must not close it again.
    file_ = nullptr;
    if (failure_) error = "cannot write '" + path_ + "': " + std::strerror(failure_);
    return failure_ == 0;
}

bool writeFile(const std::string& path, std::string_view text, std::string& error) {
    OutputFile file;
    if (!file.open(path, error)) return false;
    file.write(text);
    return file.close(error);
}

bool writePngFile(const std::string& path, const eng::Image& picture, std::string& error) {
    OutputFile file;
    if (!file.open(path, error)) return false;
    errno = 0;
    const bool encoded = eng::writePng(file.stream(), picture);
    // Taken before close, which resets errno.
    const int reason = errno;  // libpng's write failed on this
    std::string closing;
    const bool closed = file.close(closing);
    if (encoded && closed) return true;
    if (!encoded && reason)
        error = "cannot write '" + path + "': " + std::strerror(reason);
    else
        error = closed ? "cannot write '" + path + "': the picture could not be encoded" : closing;
    return false;
}

}  // namespace talvorinda
