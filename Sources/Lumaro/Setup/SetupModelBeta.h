// The agents and display setup window's model: registration states of the agent CLIs and the display choices.
#pragma once

#include "Core/TargetChoice.h"
#include "Lifetime.h"
#include "MainLoop.h"
#include "Registration.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace lumaro {

/// Main thread only; the registration work runs on one worker thread at a time, whose results come back
/// through `loop`. Every change of a published field is announced by `changed`.
class SetupModelBeta : public QObject {
    Q_OBJECT
public:
    /// Builds the registration of one run, on the worker thread.
    using Maker = std::function<Registration()>;

    /// `loop` outlives us; `make` defaults to the application's own registration.
    explicit SetupModelBeta(MainLoop& loop, Maker make = standard, QObject* parent = nullptr);
    /// Ends the CLIs of a run in progress at once, then waits for its thread, which has nothing left to wait
    /// for.
    ~SetupModelBeta() override;

    /// Published: the last known state per agent CLI; an agent without one has had no finished check.
    std::map<Registration::Agent, Registration::State> states;
    /// Published: a check or change is in progress.
    bool working = false;
    /// Published, set by the controller.
    std::vector<TargetChoice> displays;
    std::optional<std::string> selected;
    /// Choose the AI display with this identifier.
    std::function<void(const std::string&)> choose = [](const std::string&) {};
    /// Open the app-access window.
    std::function<void()> access = [] {};

    /// Adds (connect) or removes the entry of the agents in `agents` and reads the state of the others.
    /// Returns at once; ignored while a run is in progress.
    void configure(const std::vector<Registration::Agent>& agents, bool connect);
    /// Announces a change of the published fields made from outside.
    void publish() { Q_EMIT changed(); }

    /// The registration of this application: the current home folder, the connector in our bundle, this
    /// process's environment and the folders searched for the CLIs.
    static Registration standard();

Q_SIGNALS:
    void changed();

private:
    MainLoop& loop;
    const Maker make;
    std::thread worker;
    /// Every CLI run of ours takes its token, so quitting never waits on a CLI.
    std::stop_source stopping;
    /// Results of a run reach us only while this lives; checked on the main thread.
    Lifetime alive;
};

} // namespace lumaro
