/*
 * Turns pointer input on one element into move and rotate transforms on that element, and reports
 * the stages as events. Pointer handlers pass points, measured against the reference frame, to the
 * gesture recognizer; its updates come back to OnManipulationUpdated, which moves the element and
 * raises Moved. The transform is kept as an accumulated matrix plus the latest step. The element
 * and the frame are held weakly and looked up at each use, while the methods that choose axes or
 * inertia work on the recognizer's settings.
 */
#include "ui/tessal/ManipulationInputProcessor.h"

#include "ui/tessal/ReactDraggableViewManager.h"

namespace QX::ReactNativeTessal::Views::ReactDraggableView {

namespace {
using GS = Xaml::GestureSettings;
constexpr GS Inertia = GS::ManipulationTranslateInertia | GS::ManipulationRotateInertia;
constexpr GS Translation = GS::ManipulationTranslateX | GS::ManipulationTranslateY;
}  // namespace

// The recognizer and the target must not be null, as both are used at once here. The handlers
// capture this, so the object has to stay at its address until the destructor has removed them.
// controlRef stays empty when the frame is not a ReactCustomControl.
ManipulationInputProcessor::ManipulationInputProcessor(std::shared_ptr<Xaml::GestureRecognizer> gestureRecognizer,
                                                       const Xaml::UIElementPtr& target,
                                                       const Xaml::UIElementPtr& referenceFrame)
    : recognizer(std::move(gestureRecognizer)),
      element(target),
      reference(referenceFrame),
      controlRef(std::dynamic_pointer_cast<ReactCustomControl>(referenceFrame)) {
    InitializeTransforms();
    recognizer->GestureSettings(GenerateDefaultSettings());
    using E = Xaml::UIElement;
    using Handler = void (ManipulationInputProcessor::*)(E&, Xaml::PointerRoutedEventArgs&);
    const std::pair<Xaml::TypedEvent<E&, Xaml::PointerRoutedEventArgs&> E::*, Handler> pointerEvents[] = {
        {&E::PointerPressed, &ManipulationInputProcessor::OnPointerPressed},
        {&E::PointerMoved, &ManipulationInputProcessor::OnPointerMoved},
        {&E::PointerReleased, &ManipulationInputProcessor::OnPointerReleased},
        {&E::PointerCanceled, &ManipulationInputProcessor::OnPointerCanceled},
        {&E::PointerEntered, &ManipulationInputProcessor::OnPointerEntered},
        {&E::PointerExited, &ManipulationInputProcessor::OnPointerExited},
    };
    for (const auto& entry : pointerEvents) {
        // Copied so that the lambda holds the member pointer itself: the table is local and is
        // gone once the constructor returns.
        auto handler = entry.second;
        pointerTokens_.emplace_back(
            entry.first, ((*target).*entry.first).Add([this, handler](E& sender, Xaml::PointerRoutedEventArgs& e) {
                (this->*handler)(sender, e);
            }));
    }
    updatedToken_ = recognizer->ManipulationUpdated.Add(
        [this](Xaml::GestureRecognizer& s, const Xaml::ManipulationUpdatedEventArgs& e) {
            OnManipulationUpdated(s, e);
        });
    completedToken_ = recognizer->ManipulationCompleted.Add(
        [this](Xaml::GestureRecognizer& s, const Xaml::ManipulationCompletedEventArgs& e) {
            OnManipulationCompleted(s, e);
        });
}

ManipulationInputProcessor::~ManipulationInputProcessor() {
    // An element that is already gone took its events with it. The recognizer is shared and may
    // outlive this object, so its two handlers are removed in either case.
    if (auto child = element.lock())
        for (const auto& [event, token] : pointerTokens_) ((*child).*event).Remove(token);
    recognizer->ManipulationUpdated.Remove(updatedToken_);
    recognizer->ManipulationCompleted.Remove(completedToken_);
}

Xaml::GestureSettings ManipulationInputProcessor::GenerateDefaultSettings() {
    return GS::ManipulationTranslateX | GS::ManipulationTranslateY | GS::ManipulationRotate |
           GS::ManipulationTranslateInertia | GS::ManipulationRotateInertia;
}

void ManipulationInputProcessor::InitializeTransforms() {
    cumulativeTransform = std::make_shared<Xaml::TransformGroup>();
    deltaTransform = std::make_shared<Xaml::CompositeTransform>();
    previousTransform = std::make_shared<Xaml::MatrixTransform>();
    previousTransform->Matrix(Xaml::Matrix::Identity());
    // Order matters: the accumulated matrix is applied first and the latest step after it.
    cumulativeTransform->Children() = {previousTransform, deltaTransform};
    if (auto child = element.lock()) child->RenderTransform(cumulativeTransform);
}

// Puts the element back in its untransformed place by starting again from an identity matrix; the
// gesture settings stay as they are.
void ManipulationInputProcessor::Reset() {
    if (auto child = element.lock()) child->RenderTransform(nullptr);
    InitializeTransforms();
}

void ManipulationInputProcessor::UseInertia(bool inertia) {
    if (!inertia) {
        recognizer->CompleteGesture();
        recognizer->GestureSettings(recognizer->GestureSettings() ^ Inertia);
    } else {
        recognizer->GestureSettings(recognizer->GestureSettings() | Inertia);
    }
}

void ManipulationInputProcessor::LockToXAxis() {
    recognizer->CompleteGesture();
    // Setting both bits first makes the exclusive-or certain to clear Y: from Y alone, the or
    // gives X and Y, and the result is X alone. LockToYAxis does the same with the axes exchanged.
    recognizer->GestureSettings((recognizer->GestureSettings() | Translation) ^ GS::ManipulationTranslateY);
}

void ManipulationInputProcessor::LockToYAxis() {
    recognizer->CompleteGesture();
    recognizer->GestureSettings((recognizer->GestureSettings() | Translation) ^ GS::ManipulationTranslateX);
}

void ManipulationInputProcessor::MoveOnXAndYAxes() {
    recognizer->CompleteGesture();
    recognizer->GestureSettings(recognizer->GestureSettings() | Translation);
}

ManipulationArgs ManipulationInputProcessor::Args(Xaml::Point position) const {
    return ManipulationArgs{{{"X", position.X}, {"Y", position.Y}}, controlRef.lock()};
}

// The frame is the origin because positions relative to the moving element would shift with its
// own transform.
Xaml::PointerPoint ManipulationInputProcessor::Relative(const Xaml::PointerRoutedEventArgs& e) const {
    return e.GetCurrentPoint(reference.lock().get());
}

void ManipulationInputProcessor::OnPointerPressed(Xaml::UIElement&, Xaml::PointerRoutedEventArgs& e) {
    auto child = element.lock();
    if (!child) return;
    // Capture keeps the moves and the release coming to this element when the pointer leaves it
    // during a drag.
    child->CapturePointer(e.Pointer);
    auto point = Relative(e);
    recognizer->ProcessDownEvent(point);
    Pressed.Raise(*this, Args(point.Position));
}

// Raises no event itself: Moved comes from OnManipulationUpdated, once the recognizer reports a
// manipulation.
void ManipulationInputProcessor::OnPointerMoved(Xaml::UIElement&, Xaml::PointerRoutedEventArgs& e) {
    recognizer->ProcessMoveEvents(e.GetIntermediatePoints(reference.lock().get()));
}

void ManipulationInputProcessor::OnPointerReleased(Xaml::UIElement&, Xaml::PointerRoutedEventArgs& e) {
    auto child = element.lock();
    if (!child) return;
    auto point = Relative(e);
    recognizer->ProcessUpEvent(point);
    child->ReleasePointerCapture(e.Pointer);
    Released.Raise(*this, Args(point.Position));
}

void ManipulationInputProcessor::OnPointerCanceled(Xaml::UIElement&, Xaml::PointerRoutedEventArgs& e) {
    recognizer->CompleteGesture();
    if (auto child = element.lock()) child->ReleasePointerCapture(e.Pointer);
}

void ManipulationInputProcessor::OnPointerEntered(Xaml::UIElement&, Xaml::PointerRoutedEventArgs& e) {
    Entered.Raise(*this, Args(Relative(e).Position));
}

void ManipulationInputProcessor::OnPointerExited(Xaml::UIElement&, Xaml::PointerRoutedEventArgs& e) {
    Exited.Raise(*this, Args(Relative(e).Position));
}

void ManipulationInputProcessor::OnManipulationUpdated(Xaml::GestureRecognizer&,
                                                       const Xaml::ManipulationUpdatedEventArgs& e) {
    // Must come before the step is overwritten, since it folds the previous step into the matrix.
    // With steps of 5 and then 3 along X, the second call stores 5, sets 3, and the element stands
    // at 8.
    previousTransform->Matrix(Xaml::TransformValue(*cumulativeTransform));
    deltaTransform->CenterX(e.Position.X);
    deltaTransform->CenterY(e.Position.Y);
    deltaTransform->Rotation(e.Delta.Rotation);
    deltaTransform->TranslateX(e.Delta.Translation.X);
    deltaTransform->TranslateY(e.Delta.Translation.Y);
    Moved.Raise(*this, Args(e.Position));
}

void ManipulationInputProcessor::OnManipulationCompleted(Xaml::GestureRecognizer&,
                                                         const Xaml::ManipulationCompletedEventArgs& e) {
    Completed.Raise(*this, Args(e.Position));
}

}  // namespace QX::ReactNativeTessal::Views::ReactDraggableView
