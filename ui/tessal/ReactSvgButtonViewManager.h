#pragma once
// "RCTSvgButtonView": an SVG image that shows a recoloured variant while the pointer is over it. The
// "config" object names the SVG's source and a colour-exchange table; the view loads the SVG text (a
// package file, or a web address through the process's web content loader, off the UI thread), replaces
// the colours and keeps two images per view: the normal one and the recoloured hover one.
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Elements.h"
#include "ui/tessal/CustomKeyedDictionary.h"

namespace QX::ReactNativeTessal::Views::ReactSvgButtonView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

// A per-view store keyed by the view's identity (the library's keyed store).
template <class K, class V>
using ViewKeyedDictionary = ReactIconButtonView::CustomKeyedDictionary<K, V>;

// Source colour token to replacement token, both "#" and the six characters after it, in parse order.
using ColorExchangeTable = std::vector<std::pair<std::string, std::string>>;

class ReactSvgButtonViewManager : public std::enable_shared_from_this<ReactSvgButtonViewManager> {
public:
    using ImagePair = std::array<std::shared_ptr<Xaml::SvgImageSource>, 2>;  // normal, hover
    static constexpr std::chrono::seconds DownloadTimeout{30};

    React::ViewEvent<Xaml::Image, std::string> RenderError;

    std::shared_ptr<Xaml::Image> CreateView();
    // "source": the image shows the URI's SVG; a failure leaves the image as it was.
    void SetSource(Xaml::Image& view, std::optional<std::string> source);
    // "config": shows the normal image at once and loads the pair; failures raise RenderError.
    void SetData(Xaml::Image& view, React::JSValueObject config);
    void SetFlowDirection(Xaml::Image& view, bool invert);
    void OnPointerEntered(Xaml::UIElement& sender) { ShowImage(sender, 1); }
    void OnPointerExited(Xaml::UIElement& sender) { ShowImage(sender, 0); }
    void OnDropViewInstance(Xaml::Image& view) { imageSources_.Remove(view); }
    std::size_t StoredPairsForTesting() const { return imageSources_.Count(); }

    // The colours of the text taken in pairs, source first: every "#" starts a seven-character token, an
    // unpaired last one is dropped; a token cut short by the end of the text or a source listed twice is
    // an error.
    static ColorExchangeTable MakeColorExchangeTable(std::string_view text);
    // Each entry in order replaces every occurrence of its source in the text (ordinal, case-sensitive).
    static std::string ApplyColorExchange(std::string text, const ColorExchangeTable& table);

    static void Register(React::ViewManagerBuilder<ReactSvgButtonViewManager, Xaml::Image>& b);

private:
    void ShowImage(Xaml::UIElement& sender, std::size_t which);
    // Step 5 of a load, on the UI thread: the pair from the SVG text (none: the normal image twice).
    void StorePair(Xaml::Image& view, std::shared_ptr<Xaml::SvgImageSource> normal, const ColorExchangeTable& table,
                   const std::optional<std::string>& text);
    void Report(Xaml::Image& view, const std::string& message);

    ViewKeyedDictionary<Xaml::Image, ImagePair> imageSources_;
};

}  // namespace QX::ReactNativeTessal::Views::ReactSvgButtonView
