#pragma once
// Drives one child of a draggable view: feeds the child's pointer input to a gesture recognizer, shows
// each manipulation update through the child's render transform (everything before the update as a
// matrix, then the update's rotation about its position and its translation), and raises its six events
// with the position in the view's coordinates and the view concerned.
#include <memory>
#include <utility>
#include <vector>

#include "platform/json/Json.h"
#include "platform/winrt/TypedEvent.h"
#include "platform/xaml/GestureRecognizer.h"
#include "platform/xaml/Transforms.h"

namespace QX::ReactNativeTessal::Views::ReactDraggableView {

namespace Xaml = ::Velmo::Platform::Xaml;

class ReactCustomControl;

struct ManipulationArgs {
    ::Velmo::Platform::Json Coordinates;          // {"X": double, "Y": double}
    std::shared_ptr<ReactCustomControl> ViewRef;  // null when the view is gone
};

class ManipulationInputProcessor;
using ManipulationEventHandler =
    ::Velmo::Platform::WinRT::TypedEvent<ManipulationInputProcessor&, const ManipulationArgs&>;

class ManipulationInputProcessor {
public:
    ManipulationInputProcessor(std::shared_ptr<Xaml::GestureRecognizer> gestureRecognizer,
                               const Xaml::UIElementPtr& target, const Xaml::UIElementPtr& referenceFrame);
    // Leaves the child's pointer events and the recognizer's events.
    ~ManipulationInputProcessor();
    ManipulationInputProcessor(const ManipulationInputProcessor&) = delete;
    ManipulationInputProcessor& operator=(const ManipulationInputProcessor&) = delete;

    void InitializeTransforms();
    // The child shows at its layout position again.
    void Reset();
    void UseInertia(bool inertia);
    void LockToXAxis();
    void LockToYAxis();
    void MoveOnXAndYAxes();
    static Xaml::GestureSettings GenerateDefaultSettings();

    const Xaml::GestureRecognizer& Recognizer() const { return *recognizer; }

    ManipulationEventHandler Entered, Exited, Pressed, Moved, Released, Completed;

private:
    void OnPointerPressed(Xaml::UIElement& sender, Xaml::PointerRoutedEventArgs& e);
    void OnPointerMoved(Xaml::UIElement& sender, Xaml::PointerRoutedEventArgs& e);
    void OnPointerReleased(Xaml::UIElement& sender, Xaml::PointerRoutedEventArgs& e);
    void OnPointerCanceled(Xaml::UIElement& sender, Xaml::PointerRoutedEventArgs& e);
    void OnPointerEntered(Xaml::UIElement& sender, Xaml::PointerRoutedEventArgs& e);
    void OnPointerExited(Xaml::UIElement& sender, Xaml::PointerRoutedEventArgs& e);
    void OnManipulationUpdated(Xaml::GestureRecognizer& sender, const Xaml::ManipulationUpdatedEventArgs& e);
    void OnManipulationCompleted(Xaml::GestureRecognizer& sender, const Xaml::ManipulationCompletedEventArgs& e);
    ManipulationArgs Args(Xaml::Point position) const;
    Xaml::PointerPoint Relative(const Xaml::PointerRoutedEventArgs& e) const;

    std::shared_ptr<Xaml::GestureRecognizer> recognizer;
    std::weak_ptr<Xaml::UIElement> element;
    std::weak_ptr<Xaml::UIElement> reference;
    std::weak_ptr<ReactCustomControl> controlRef;
    std::shared_ptr<Xaml::TransformGroup> cumulativeTransform;
    std::shared_ptr<Xaml::MatrixTransform> previousTransform;
    std::shared_ptr<Xaml::CompositeTransform> deltaTransform;
    std::vector<std::pair<Xaml::TypedEvent<Xaml::UIElement&, Xaml::PointerRoutedEventArgs&> Xaml::UIElement::*,
                          ::Velmo::Platform::WinRT::EventToken>>
        pointerTokens_;
    ::Velmo::Platform::WinRT::EventToken updatedToken_ = 0, completedToken_ = 0;
};

}  // namespace QX::ReactNativeTessal::Views::ReactDraggableView
