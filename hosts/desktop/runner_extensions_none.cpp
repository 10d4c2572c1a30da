// The runner without a renderer: no screenshots, no page renders.
#include "hosts/desktop/runner_extensions.h"

namespace talvorinda::runner {

// Empty but defined, because the destructor below needs a complete type to delete through
// unique_ptr. The pointer itself stays null.
struct RunnerExtensions::State {};

RunnerExtensions::RunnerExtensions() = default;
RunnerExtensions::~RunnerExtensions() = default;
// False for every option, so runner_main reports --pages or --video as an unknown option.
bool RunnerExtensions::takesOption(const std::string&) const { return false; }
void RunnerExtensions::setReading(bool, std::optional<double>) {}
bool RunnerExtensions::setOption(const std::string& option, const std::string&, std::string& error) {
    error = option + " needs the renderer, which this build does not have";
    return false;
}
// Keeps runner_main on its script path, away from run.
bool RunnerExtensions::handlesRun() const { return false; }
int RunnerExtensions::run(const SessionOptions&, const std::vector<Command>*) { return 2; }
void RunnerExtensions::attach(Session&) {}
void RunnerExtensions::detach(Session&) {}

}  // namespace talvorinda::runner
