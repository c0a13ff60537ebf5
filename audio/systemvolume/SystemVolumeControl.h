#pragma once
// The Windows master volume of the default render device, through core audio: each call activates a fresh
// endpoint volume interface of the device that is the default at that time and drops it afterwards.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/audio/CoreAudio.h"
#include "platform/core/Clock.h"

namespace QX::AppFramework::Audio::Helper {

namespace CoreAudio = ::Velmo::Platform::Audio::CoreAudio;

class SystemVolumeControl {
public:
    // The master volume scalar, 0.0 to 1.0; 0 when there is no default render device or a call fails.
    static float GetCurrentVolume();
    // Clamps the scalar to 0.0 to 1.0, unmutes the endpoint and sets it; failures end the call silently.
    static void ChangeVolumeToLevel(double level);

    // How long an activation may take (on the process clock) before the call goes on without an interface.
    static constexpr std::chrono::seconds ActivationTimeout{5};

    // Receives the activated interface T on the platform's thread and releases the waiting call, like an
    // auto-reset event. It is shared with the activation, so a completion after the wait gave up touches
    // only this object.
    template <class T>
    class ActivateAudioInterfaceCompletionHandler final : public CoreAudio::IActivateAudioInterfaceCompletionHandler {
    public:
        CoreAudio::HRESULT ActivateCompleted(CoreAudio::IActivateAudioInterfaceAsyncOperation* operation) override {
            CoreAudio::HRESULT status = CoreAudio::S_OK;  // not looked at: no object means no interface
            std::shared_ptr<CoreAudio::IUnknown> activated;
            if (operation) operation->GetActivateResult(&status, &activated);
            {
                std::lock_guard lock(state_->mutex);
                state_->activated = std::dynamic_pointer_cast<T>(activated);
                state_->signaled = true;
            }
            state_->cv.notify_all();
            return CoreAudio::S_OK;
        }

        // Starts the time-out of the wait; armed before the activation starts, so no completion can be missed.
        void StartTimeout(::Velmo::Platform::Clock& clock, ::Velmo::Platform::Duration timeout) {
            timer_ = std::make_unique<::Velmo::Platform::Timer>(clock, timeout, [state = state_] {
                {
                    std::lock_guard lock(state->mutex);
                    state->timedOut = true;
                }
                state->cv.notify_all();
            });
        }

        // Waits for the completion (or the time-out) and returns the activated interface, or null.
        std::shared_ptr<T> Wait() {
            std::shared_ptr<T> activated;
            {
                std::unique_lock lock(state_->mutex);
                state_->cv.wait(lock, [this] { return state_->signaled || state_->timedOut; });
                if (state_->signaled) {
                    state_->signaled = false;
                    activated = std::move(state_->activated);
                }
            }
            timer_.reset();
            return activated;
        }

    private:
        struct State {
            std::mutex mutex;
            std::condition_variable cv;
            bool signaled = false;
            bool timedOut = false;
            std::shared_ptr<T> activated;
        };
        std::shared_ptr<State> state_ = std::make_shared<State>();
        std::unique_ptr<::Velmo::Platform::Timer> timer_;
    };

    // The endpoint volume of the default render device, or null (none, a failed or timed-out activation).
    static std::shared_ptr<CoreAudio::IAudioEndpointVolume> GetAudioEndpointVolumeInterface();
};

}  // namespace QX::AppFramework::Audio::Helper
