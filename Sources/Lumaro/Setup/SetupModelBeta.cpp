// The agents and display setup window's model: registration states of the agent CLIs and the display choices.
#include "Setup/SetupModelBeta.h"

#include "AgentCliFolders.h"
#include "HomeFolder.h"
#include "Posix/OwnBundle.h"
#include "Posix/PosixProcessRunner.h"
#include "StoppableRunner.h"

#include <algorithm>

// Runs registration work on a worker thread and brings the resulting states back to the main
// thread. configure() starts a run, the worker builds its own Registration and collects the
// states, and a callback posted to the loop stores and announces them. The working flag admits one
// run at a time.
extern char** environ;

namespace lumaro {

SetupModelBeta::SetupModelBeta(MainLoop& loop, Maker make, QObject* parent)
    : QObject(parent), loop(loop), make(std::move(make)) {}

SetupModelBeta::~SetupModelBeta() {
    // Ended first, so that a result already posted to the loop is dropped instead of touching a
    // destroyed model.
    alive.end();
    stopping.request_stop();
    if (worker.joinable())
        worker.join();
}

void SetupModelBeta::configure(const std::vector<Registration::Agent>& agents, bool connect) {
    if (working)
        return;
    // Set before the signal, so a slot that calls configure() again returns at once.
    working = true;
    Q_EMIT changed();
    // The previous run has published its states, so its thread is at its end.
    if (worker.joinable())
        worker.join();
    const auto token = alive.token();
    worker =
        std::thread([this, token, agents, connect, make = make, &loop = loop, stop = stopping.get_token()] {
            Registration registration = make();
            if (registration.runner)
                registration.runner = std::make_shared<StoppableRunner>(registration.runner, stop);
            std::map<Registration::Agent, Registration::State> states;
            // Walks all agents, not just the given ones: an empty list makes the run a pure check.
            for (Registration::Agent agent : Registration::allAgents)
                states[agent] = std::ranges::find(agents, agent) != agents.end()
                                    ? registration.change(agent, connect)
                                    : registration.state(agent);
            loop.post([this, token, states = std::move(states)] {
                if (token.ended())
                    return;
                // The plain name would mean the captured map, hence the explicit this.
                this->states = states;
                working = false;
                Q_EMIT changed();
            });
        });
}

Registration SetupModelBeta::standard() {
    const std::filesystem::path home = HomeFolder::path();
    const auto bundle = OwnBundle::path();
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // Splits at the first equals sign: "A=b=c" gives A the value "b=c".
        const auto equals = text.find('=');
        if (equals != std::string_view::npos)
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    // Needs the environment before it is moved into the result below.
    auto paths = AgentCliFolders::list(home, environment);
    return Registration{home,
                        bundle.empty() ? std::filesystem::path() : bundle / "Contents/Helpers/LumaroMCP",
                        std::move(paths), std::move(environment), std::make_shared<PosixProcessRunner>()};
}

} // namespace lumaro
