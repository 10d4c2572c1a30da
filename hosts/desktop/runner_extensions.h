// What the runner gains from the renderer when it is built in: screenshots (`shot FILE`) and the
// `--pages` mode that renders every screen. Without a renderer these do nothing and `shot`
// reports that it cannot draw.
#pragma once

#include <memory>
#include <string>

#include "hosts/desktop/script/session.h"

namespace talvorinda::runner {

class RunnerExtensions {
public:
    RunnerExtensions();
    ~RunnerExtensions();
    // Options the extensions own (--pages, --sizes, --langs, --at).
    bool takesOption(const std::string& option) const;
    bool setOption(const std::string& option, const std::string& value, std::string& error);
    // True when an option asked for a whole run of its own (--pages).
    bool handlesRun() const;
    int run(const SessionOptions& options);
    // Installs screenshots on a session (a GL context of the session's size).
    void attach(Session& session);
    void detach(Session& session);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace talvorinda::runner
