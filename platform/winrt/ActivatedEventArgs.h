/*
 * Tells the application why it was activated, through read-only objects filled once by their
 * constructors. Foreground activations share IActivatedEventArgs: a receiver reads Kind first and
 * from it knows which final class to cast to for the payload, be it launch arguments, a URI or a
 * command line. A background activation stands apart, with neither a kind nor a previous state,
 * and only hands over its task instance.
 */
#pragma once
// Activation arguments as the platform hands them to the application: how it was started (Kind), how its
// previous run ended (PreviousExecutionState) and what the activation carries.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Velmo::Platform::WinRT {

// The underlying type is fixed, so a number without an enumerator can be held and passed on;
// ToString has its numeric fallback for that case.
enum class ActivationKind : std::int32_t {
    Launch = 0,
    Search = 1,
    ShareTarget = 2,
    File = 3,
    Protocol = 4,
    StartupTask = 1020,
    CommandLineLaunch = 1021,
};

enum class ApplicationExecutionState : std::int32_t {
    NotRunning = 0,
    Running = 1,
    Suspended = 2,
    Terminated = 3,
    ClosedByUser = 4,
};

// Member names, as the platform writes them ("Launch", "ClosedByUser"); a value without a name is its number.
std::string ToString(ActivationKind kind);
std::string ToString(ApplicationExecutionState state);

// Kind and the concrete class must agree, because the cast to the payload is chosen by Kind.
class IActivatedEventArgs {
public:
    // Virtual, so that deleting through the interface also frees the strings of the derived class.
    virtual ~IActivatedEventArgs() = default;
    virtual ActivationKind Kind() const = 0;
    virtual ApplicationExecutionState PreviousExecutionState() const = 0;
};

class LaunchActivatedEventArgs final : public IActivatedEventArgs {
public:
    // Built without arguments, this is a start with empty text after NotRunning.
    explicit LaunchActivatedEventArgs(std::string arguments = "",
                                      ApplicationExecutionState previous = ApplicationExecutionState::NotRunning)
        : arguments_(std::move(arguments)), previous_(previous) {}
    ActivationKind Kind() const override { return ActivationKind::Launch; }
    ApplicationExecutionState PreviousExecutionState() const override { return previous_; }
    const std::string& Arguments() const { return arguments_; }
    bool PrelaunchActivated() const { return false; }

private:
    std::string arguments_;
    ApplicationExecutionState previous_;
};

class ProtocolActivatedEventArgs final : public IActivatedEventArgs {
public:
    // The text is stored without parsing, so a malformed or empty URI reaches the receiver
    // unchanged.
    explicit ProtocolActivatedEventArgs(std::string uri,
                                        ApplicationExecutionState previous = ApplicationExecutionState::NotRunning)
        : uri_(std::move(uri)), previous_(previous) {}
    ActivationKind Kind() const override { return ActivationKind::Protocol; }
    ApplicationExecutionState PreviousExecutionState() const override { return previous_; }
    const std::string& Uri() const { return uri_; }

private:
    std::string uri_;
    ApplicationExecutionState previous_;
};

struct CommandLineActivationOperation {
    std::string Arguments;
    std::string CurrentDirectoryPath;
};

class CommandLineActivatedEventArgs final : public IActivatedEventArgs {
public:
    explicit CommandLineActivatedEventArgs(CommandLineActivationOperation operation,
                                           ApplicationExecutionState previous = ApplicationExecutionState::NotRunning)
        : operation_(std::move(operation)), previous_(previous) {}
    ActivationKind Kind() const override { return ActivationKind::CommandLineLaunch; }
    ApplicationExecutionState PreviousExecutionState() const override { return previous_; }
    // The reference points into this object; copy what must outlive it.
    const CommandLineActivationOperation& Operation() const { return operation_; }

private:
    CommandLineActivationOperation operation_;
    ApplicationExecutionState previous_;
};

// A background activation carries the task instance that woke the application; the background-task
// stand-in defines the instance.
class IBackgroundTaskInstance;

class BackgroundActivatedEventArgs {
public:
    explicit BackgroundActivatedEventArgs(std::shared_ptr<IBackgroundTaskInstance> instance)
        : instance_(std::move(instance)) {}
    const std::shared_ptr<IBackgroundTaskInstance>& TaskInstance() const { return instance_; }

private:
    // Shared ownership keeps the instance alive as long as these arguments. The forward
    // declaration is enough, since a shared_ptr takes its deleter where the instance is created.
    std::shared_ptr<IBackgroundTaskInstance> instance_;
};

}  // namespace Velmo::Platform::WinRT
