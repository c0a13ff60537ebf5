/*
 * Shows an SVG and swaps in a recoloured copy while the pointer is over it. SetData shows the
 * normal image, builds the colour table, then gets the SVG text from a package file or a download;
 * StorePair applies the table and keeps both images in imageSources_, from which the pointer
 * handlers pick. Work that follows a read or a download goes back to the UI thread through
 * ContinueOn, so imageSources_ and the load's state are used there without a lock. A failed load
 * leaves the stored pair alone.
 */
#include "ui/tessal/ReactSvgButtonViewManager.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/Clock.h"
#include "platform/core/Dispatcher.h"
#include "platform/core/Text.h"
#include "platform/winrt/WebContentLoader.h"
#include "platform/xaml/Automation.h"
#include "platform/xaml/Markup.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactSvgButtonView {

namespace WinRT = ::Velmo::Platform::WinRT;
namespace Platform = ::Velmo::Platform;

namespace {

constexpr std::size_t TokenLength = 7;  // "#" and six characters

std::string ReadPackageFile(const std::string& uri) {
    auto path = Xaml::XamlReader::PackageFilePath(uri);
    // Binary mode keeps the bytes as they are, with no line-end conversion. An empty file gives an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("The file " + uri + " was not found.");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("The file " + uri + " could not be read.");
    return text.str();
}

// Runs work on the UI thread the load began on (at once when it began on no dispatcher's thread); dropped
// when that thread has ended.
void ContinueOn(const Platform::Dispatcher::Handle& ui, std::function<void()> work) {
    if (ui) {
        ui.TryPost(std::move(work));
    } else {
        work();
    }
}

}  // namespace

std::shared_ptr<Xaml::Image> ReactSvgButtonViewManager::CreateView() {
    auto image = std::make_shared<Xaml::Image>();
    Xaml::AutomationProperties::SetLocalizedControlType(*image, "icon");
    // The handlers hold the manager weakly, so an image that outlives it does not keep it alive
    // and its pointer events then do nothing. This needs a manager owned by a shared_ptr:
    // otherwise weak_from_this is empty and hovering has no effect.
    std::weak_ptr<ReactSvgButtonViewManager> self = weak_from_this();
    image->PointerEntered.Add([self](Xaml::UIElement& sender, Xaml::PointerRoutedEventArgs&) {
        if (auto m = self.lock()) m->OnPointerEntered(sender);
    });
    image->PointerExited.Add([self](Xaml::UIElement& sender, Xaml::PointerRoutedEventArgs&) {
        if (auto m = self.lock()) m->OnPointerExited(sender);
    });
    return image;
}

void ReactSvgButtonViewManager::SetSource(Xaml::Image& view, std::optional<std::string> source) {
    try {
        // A null source leaves the image alone. No pair is stored here, so this property by itself
        // gives no hover image.
        if (source) view.Source(std::make_shared<Xaml::SvgImageSource>(WinRT::Uri(*source)));
    } catch (const std::exception&) {
        // The plain source is best effort: the image stays as it was.
    }
}

void ReactSvgButtonViewManager::SetFlowDirection(Xaml::Image& view, bool invert) {
    Shared::SetFlowDirection(view, invert);
}

void ReactSvgButtonViewManager::Report(Xaml::Image& view, const std::string& message) {
    // With no RenderError connected the failure becomes an exception for whoever called, which for
    // SetData is the property update.
    if (!RenderError) throw std::runtime_error(message);
    RenderError(view, message);
}

void ReactSvgButtonViewManager::ShowImage(Xaml::UIElement& sender, std::size_t which) {
    auto* image = dynamic_cast<Xaml::Image*>(&sender);
    if (!image) return;
    // Without a stored pair, as before the load has finished or after a first load that failed,
    // the image stays as it is.
    if (auto pair = imageSources_.TryGetValue(*image)) image->Source((*pair)[which]);
}

void ReactSvgButtonViewManager::SetData(Xaml::Image& view, React::JSValueObject config) {
    try {
        const std::string source = React::AsString(config["source"]);
        const WinRT::Uri uri(source);
        auto normal = std::make_shared<Xaml::SvgImageSource>(uri);
        // Shown before the table is parsed and the text loaded: if either fails, the normal image
        // is already in place.
        view.Source(normal);
        // The value is searched as JSON text, so a string, an array or an object can all list the
        // colours. A missing key throws and is reported below.
        auto table = MakeColorExchangeTable(config["colorsExchange"].dump());

        // Other schemes, such as ms-appdata, stop here with the normal image stored for both
        // states. Four letters are compared, so "httpx" passes this test and is refused further
        // down.
        if (!source.starts_with("ms-appx") &&
            Platform::Text::AsciiLower(std::string_view(source).substr(0, 4)) != "http") {
            StorePair(view, normal, table, std::nullopt);  // no text to recolour
            return;
        }

        // The text is read (a package file) or downloaded (off the UI thread, failing after the time-out),
        // and the load continues on the UI thread. The first of the answer and the time-out settles it; both
        // continue on the UI thread, so no lock is needed.
        struct Load {
            bool settled = false;
            Platform::Clock* clock = nullptr;
            Platform::Clock::TimerId timer = 0;
        };
        // Shared, because settle is copied into the time-out and the completion callback and both
        // copies must see the same settled flag.
        auto load = std::make_shared<Load>();
        auto ui = Platform::Dispatcher::CurrentHandle();
        // Manager and view are held weakly, so a slow download keeps neither alive.
        auto settle = [self = weak_from_this(), image = std::weak_ptr<Xaml::Image>(view.SharedAs<Xaml::Image>()),
                       normal, table, load](std::optional<std::string> text, std::string error) {
            if (load->settled) return;
            load->settled = true;
            // A timer of 0 means none was set, as for a package file.
            if (load->timer) load->clock->Cancel(load->timer);
            auto m = self.lock();
            auto v = image.lock();
            if (!m || !v) return;  // the view or its manager has gone meanwhile
            if (text) {
                m->StorePair(*v, normal, table, text);
            } else {
                m->Report(*v, error);
            }
        };

        if (source.starts_with("ms-appx")) {
            // The file is read while the lambda is being made, on this thread, so a missing file
            // throws into the catch below instead of inside the posted work.
            ContinueOn(ui, [settle, text = ReadPackageFile(source)] { settle(text, {}); });
            return;
        }
        const auto failed = "The download of " + source + " failed: ";
        if (uri.SchemeName() != "http" && uri.SchemeName() != "https")
            throw std::runtime_error(failed + "only http and https addresses are downloaded.");
        auto op = WinRT::WebContentLoader::Current()->GetStringAsync(uri);
        // The clock is remembered with the timer, so that settle cancels on the clock that
        // scheduled it. Both are set before the completion handler is attached: an answer that is
        // already there can run it at once, and settle must then find the timer.
        load->clock = &Platform::Clock::Current();
        load->timer = load->clock->ScheduleAfter(DownloadTimeout, [ui, settle, failed] {
            ContinueOn(ui, [settle, failed] {
                settle(std::nullopt,
                       failed + "no answer within " + std::to_string(DownloadTimeout.count()) + " seconds.");
            });
        });
        op->Completed([ui, settle, failed](WinRT::AsyncOperation<std::string>& done) {
            // Holds the operation until the UI thread has taken its result. GetResults throws when
            // the download failed, and that message is added to the prefix.
            ContinueOn(ui, [op = done.shared_from_this(), settle, failed] {
                try {
                    settle(op->GetResults(), {});
                } catch (const std::exception& e) {
                    settle(std::nullopt, failed + e.what());
                }
            });
        });
    } catch (const std::exception& e) {
        Report(view, e.what());
    }
}

void ReactSvgButtonViewManager::StorePair(Xaml::Image& view, std::shared_ptr<Xaml::SvgImageSource> normal,
                                          const ColorExchangeTable& table, const std::optional<std::string>& text) {
    if (!text) {
        // Both slots hold the same image, so hovering shows no change. It also replaces a pair
        // left by an earlier config.
        imageSources_.AddOrUpdate(view, ImagePair{normal, normal});
        return;
    }
    auto hover = std::make_shared<Xaml::SvgImageSource>();
    // The view's own source is not touched: a pointer that is already over the image gets the
    // hover variant the next time it enters.
    imageSources_.AddOrUpdate(view, ImagePair{std::move(normal), hover});
    hover->SetSource(ApplyColorExchange(*text, table));  // a text that is no SVG gives an empty image
}

ColorExchangeTable ReactSvgButtonViewManager::MakeColorExchangeTable(std::string_view text) {
    auto token = [&](std::size_t at) {
        // Comes from a successful find, so at is below the size and the subtraction cannot wrap.
        // Seven characters from the "#" on must remain.
        if (text.size() - at < TokenLength)
            throw std::invalid_argument("The colour at " + std::to_string(at) + " of the colour exchange text '" +
                                        std::string(text) + "' has fewer than six characters.");
        return std::string(text.substr(at, TokenLength));
    };
    ColorExchangeTable table;
    // For "#FFFFFF;#000000 #0078D4" the first pair starts at 0 and 8, and the search resumes at
    // 15. It finds "#0078D4" at 16, which has no partner and is dropped.
    for (auto p = text.find('#'); p != std::string_view::npos;) {
        auto key = token(p);
        // The search starts behind the whole token, so a "#" inside it starts no new one:
        // "#fff,#000000" reads as "#fff,#0" and finds no partner.
        auto q = text.find('#', p + TokenLength);
        if (q == std::string_view::npos) break;  // an unpaired last colour
        auto value = token(q);
        // The comparison minds case, so "#FFFFFF" and "#ffffff" count as two sources.
        for (const auto& entry : table)
            if (entry.first == key) throw std::invalid_argument("The colour " + key + " is exchanged twice.");
        table.emplace_back(std::move(key), std::move(value));
        p = text.find('#', q + TokenLength);
    }
    return table;
}

std::string ReactSvgButtonViewManager::ApplyColorExchange(std::string text, const ColorExchangeTable& table) {
    // The order of the table matters, because an entry also replaces what earlier entries wrote. A
    // source must not be empty, or the search would stay in one place; tokens from
    // MakeColorExchangeTable have seven characters.
    for (const auto& [from, to] : table) {
        std::string out;
        out.reserve(text.size());
        std::size_t at = 0;
        for (auto hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
            out.append(text, at, hit - at).append(to);
            // Moves past the match, so within one pass the text just written is not searched
            // again.
            at = hit + from.size();
        }
        out.append(text, at, std::string::npos);
        text = std::move(out);
    }
    return text;
}

void ReactSvgButtonViewManager::Register(React::ViewManagerBuilder<ReactSvgButtonViewManager, Xaml::Image>& b) {
    using M = ReactSvgButtonViewManager;
    b.Name("RCTSvgButtonView");
    b.Property("source", &M::SetSource);
    b.Property("config", &M::SetData);
    b.Property("invertFlowDirection", &M::SetFlowDirection);
    b.DirectEvent("RenderError", &M::RenderError);
    // Removes a dropped view's pair, which would otherwise stay in imageSources_.
    b.OnDrop(&M::OnDropViewInstance);
}

}  // namespace QX::ReactNativeTessal::Views::ReactSvgButtonView
