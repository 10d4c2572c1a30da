// What the runner gains from the renderer when it is built in: screenshots (`shot FILE`), the
// `--pages` mode that renders every screen and the `--video` mode that records the book. Without a
// renderer these do nothing and `shot` reports that it cannot draw.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/desktop/script/script.h"

namespace talvorinda::runner {

class RunnerExtensions {
  public:
    RunnerExtensions();
    ~RunnerExtensions();
    // Options the extensions own (--pages, --sizes, --langs, --at, the video's).
    bool takesOption(const std::string& option) const;
    bool setOption(const std::string& option, const std::string& value, std::string& error);
    // The reading options of the command line, for a video (its own default when none was given).
    void setReading(bool readAlong, std::optional<double> autoTurn);
    // True when an option asked for a whole run of its own (--pages, --video). `script` is null
    // when the command line gave none.
    bool handlesRun() const;
    int run(const SessionOptions& options, const std::vector<Command>* script);
    // Installs screenshots on a session (a GL context of the session's size).
    void attach(Session& session);
    void detach(Session& session);
    // Closes the files the extensions write all along (--frame-times); false with a message when
    // any of it could not be written.
    bool closeOutputs(std::string& error);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace talvorinda::runner
