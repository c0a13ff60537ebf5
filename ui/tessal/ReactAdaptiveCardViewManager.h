#pragma once
// "RCTAdaptiveCardView": an Adaptive Card that the JavaScript passes with an optional host configuration,
// rendered by the card renderer into a vertically scrolling area, with the view's corner radii. An
// open-URL action of the card opens its address through the system launcher, when it is an absolute http
// or https address. A failure to render is raised as RenderError with its message; the view keeps what
// it showed.
#include <memory>
#include <string>

#include "platform/adaptivecards/AdaptiveCardRenderer.h"
#include "platform/react/ViewManager.h"
#include "platform/xaml/Elements.h"
#include "ui/tessal/CustomKeyedDictionary.h"

namespace QX::ReactNativeTessal::Views::ReactAdaptiveCardView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;
namespace Cards = ::Velmo::Platform::AdaptiveCards;

class ReactAdaptiveCardViewManager {
public:
    enum class Radius { All = 0, TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };
    static constexpr const char* RadiusTypeName =
        "QX.ReactNativeTessal.Views.ReactAdaptiveCardView.ReactAdaptiveCardViewManager+Radius";

    React::ViewEvent<Xaml::Grid, std::string> RenderError;

    std::shared_ptr<Xaml::Grid> CreateView();
    // {"content": card object, "hostConfig": object or null}: renders the card and shows it in place of
    // the view's current one.
    void UseCardJson(Xaml::Grid& view, React::JSValueObject content);
    void SetBorderRadius(Xaml::Grid& view, double radius);
    void SetBorderTopLeftRadius(Xaml::Grid& view, double radius);
    void SetBorderTopRightRadius(Xaml::Grid& view, double radius);
    void SetBorderBottomLeftRadius(Xaml::Grid& view, double radius);
    void SetBorderBottomRightRadius(Xaml::Grid& view, double radius);
    void OnDropViewInstance(Xaml::Grid& view) { shown_.Remove(view); }

    // The most recently rendered card of any view.
    const std::shared_ptr<Cards::RenderedAdaptiveCard>& RenderResult() const { return renderResult_; }

    static void Register(React::ViewManagerBuilder<ReactAdaptiveCardViewManager, Xaml::Grid>& b);

private:
    static void RenderResultAction(Cards::RenderedAdaptiveCard& sender, Cards::AdaptiveActionEventArgs& args);
    void Render(Xaml::Grid& view, const React::JSValueObject& content);
    // Replaces one corner of the grid's current radius.
    static void SetCorner(Xaml::Grid& view, double Xaml::CornerRadius::*corner, double radius);

    std::shared_ptr<Cards::RenderedAdaptiveCard> renderResult_;
    // The card each view shows: its actions stay live for as long as the view shows it.
    ReactIconButtonView::CustomKeyedDictionary<Xaml::Grid, std::shared_ptr<Cards::RenderedAdaptiveCard>> shown_;
};

}  // namespace QX::ReactNativeTessal::Views::ReactAdaptiveCardView
