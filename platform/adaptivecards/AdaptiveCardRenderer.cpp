/*
 * Turns a parsed card into a tree of XAML elements. RenderAdaptiveCard checks the version first,
 * then hands the body to a Builder, which recurses through containers and columns and returns null
 * for what it cannot show. Builder shares two things with the render call: the host configuration
 * it reads and the result's warning list it appends to, so one bad image costs a warning and not
 * the card. The action buttons go in after the body, and a click on one leads back to
 * RenderedAdaptiveCard::Invoke.
 */
#include "platform/adaptivecards/AdaptiveCardRenderer.h"

#include <stdexcept>

#include "platform/xaml/Controls.h"
#include "platform/xaml/Elements.h"

namespace Velmo::Platform::AdaptiveCards {

void RenderedAdaptiveCard::Invoke(const ActionPtr& action) {
    AdaptiveActionEventArgs args{action};
    Action.Raise(*this, args);
}

// Keeps config_ from becoming null: a null argument is replaced by a fresh default configuration,
// so RenderAdaptiveCard can dereference config_ without a check.
void AdaptiveCardRenderer::HostConfig(std::shared_ptr<AdaptiveHostConfig> config) {
    config_ = config ? std::move(config) : std::make_shared<AdaptiveHostConfig>();
}

namespace {

// Turns an enumerator into a table index. The enumerators must stand in the same order as the
// entries of each table used with it, and the range is not checked.
template <class E>
std::size_t Index(E value) {
    return static_cast<std::size_t>(value);
}

// Builds the elements of one render. It holds references to the configuration and the warning
// list, so both must outlive it.
class Builder {
public:
    Builder(const AdaptiveHostConfig& config, std::vector<AdaptiveWarning>& warnings)
        : config_(config), warnings_(warnings) {}

    // Elements that build to null leave no gap: three elements with one bad image among them give
    // a panel of two children.
    std::shared_ptr<Xaml::StackPanel> Stack(const std::vector<ElementPtr>& elements) {
        auto panel = std::make_shared<Xaml::StackPanel>();
        for (const auto& e : elements)
            if (auto built = Build(*e)) panel->AppendChild(std::move(built));
        return panel;
    }

    // Finds the concrete kind by trying each type in turn; nested kinds come back here through
    // Stack and Columns. Name and visibility are applied here for every kind, so the methods per
    // kind leave them alone.
    Xaml::FrameworkElementPtr Build(const IAdaptiveCardElement& e) {
        Xaml::FrameworkElementPtr built;
        if (auto* text = dynamic_cast<const AdaptiveTextBlock*>(&e)) {
            built = Text(*text);
        } else if (auto* image = dynamic_cast<const AdaptiveImage*>(&e)) {
            built = Image(*image);
        } else if (auto* container = dynamic_cast<const AdaptiveContainer*>(&e)) {
            built = Stack(container->Items);
        } else if (auto* set = dynamic_cast<const AdaptiveColumnSet*>(&e)) {
            built = Columns(*set);
        } else if (auto* column = dynamic_cast<const AdaptiveColumn*>(&e)) {
            built = Stack(column->Items);
        } else if (auto* facts = dynamic_cast<const AdaptiveFactSet*>(&e)) {
            built = Facts(*facts);
        }
        if (!built) return nullptr;
        if (!e.Id.empty()) built->Name(e.Id);
        if (!e.IsVisible) built->Visibility(Xaml::Visibility::Collapsed);
        return built;
    }

private:
    // The weight is a separate parameter so that Facts can ask for bolder titles; the overload
    // below passes the block's own weight.
    std::shared_ptr<Xaml::TextBlock> Text(const AdaptiveTextBlock& t, TextWeight weight) {
        auto block = std::make_shared<Xaml::TextBlock>();
        block->Text(t.Text);
        block->FontFamily(Xaml::FontFamily{config_.FontFamily});
        block->FontSize(config_.FontSizes[Index(t.Size)]);
        block->FontWeight(config_.FontWeights[Index(weight)]);
        const auto& colors = config_.ForegroundColors[Index(t.Color)];
        block->Foreground(std::make_shared<Xaml::SolidColorBrush>(t.IsSubtle ? colors.Subtle : colors.Default));
        if (t.Wrap) block->TextWrapping(Xaml::TextWrapping::Wrap);
        static constexpr Xaml::TextAlignment alignments[] = {Xaml::TextAlignment::Left, Xaml::TextAlignment::Center,
                                                             Xaml::TextAlignment::Right};
        block->TextAlignment(alignments[Index(t.HorizontalAlignment)]);
        return block;
    }
    std::shared_ptr<Xaml::TextBlock> Text(const AdaptiveTextBlock& t) { return Text(t, t.Weight); }

    Xaml::FrameworkElementPtr Image(const AdaptiveImage& i) {
        std::shared_ptr<Xaml::BitmapImage> source;
        // Uri throws on an address it cannot take. Catching that here turns it into a warning and
        // a null result, and the rest of the card still renders.
        try {
            source = std::make_shared<Xaml::BitmapImage>(WinRT::Uri(i.Url));
        } catch (const WinRT::UriFormatError&) {
            warnings_.push_back({"InvalidValue", "An image's \"url\" is not an absolute address; it is skipped."});
            return nullptr;
        }
        auto image = std::make_shared<Xaml::Image>();
        image->Source(std::move(source));
        static constexpr double widths[] = {0, 0, 40, 80, 160};  // by ImageSize: auto and stretch have none
        // A zero in the table means that no width is set. The small size has index 2 and so gets
        // 40.
        if (widths[Index(i.Size)] > 0) image->Width(widths[Index(i.Size)]);
        static constexpr Xaml::HorizontalAlignment alignments[] = {
            Xaml::HorizontalAlignment::Left, Xaml::HorizontalAlignment::Center, Xaml::HorizontalAlignment::Right};
        image->HorizontalAlignment(i.Size == ImageSize::Stretch ? Xaml::HorizontalAlignment::Stretch
                                                                : alignments[Index(i.HorizontalAlignment)]);
        return image;
    }

    // Reads a column width: "50px" loses its last two characters and becomes 50 pixels, while a
    // bare "2" becomes a star width of weight 2. The two words are tested first because they are
    // not numbers.
    static Xaml::GridLength Width(const std::string& width) {
        if (width == "auto") return Xaml::GridLength::Auto();
        if (width == "stretch") return Xaml::GridLength::Star();
        if (width.ends_with("px"))
            return Xaml::GridLength::Pixels(Xaml::ParseMarkupDouble(width.substr(0, width.size() - 2)));
        return Xaml::GridLength::Star(Xaml::ParseMarkupDouble(width));
    }

    Xaml::FrameworkElementPtr Columns(const AdaptiveColumnSet& set) {
        auto grid = std::make_shared<Xaml::Grid>();
        for (std::size_t i = 0; i < set.Columns.size(); ++i) {
            const auto& column = *set.Columns[i];
            grid->ColumnDefinitions().push_back({Width(column.Width)});
            // A column builds to a stack panel even when it has no items, so the result can be
            // dereferenced without a null check.
            auto built = Build(column);
            Xaml::Grid::SetColumn(*built, static_cast<std::int32_t>(i));
            grid->AppendChild(std::move(built));
        }
        return grid;
    }

    // Appends two cells per fact, title then value, so the fact in row r holds children 2r and 2r
    // + 1 of the grid.
    Xaml::FrameworkElementPtr Facts(const AdaptiveFactSet& set) {
        auto grid = std::make_shared<Xaml::Grid>();
        grid->ColumnDefinitions() = {{Xaml::GridLength::Auto()}, {Xaml::GridLength::Star()}};
        for (std::size_t row = 0; row < set.Facts.size(); ++row) {
            grid->RowDefinitions().push_back({Xaml::GridLength::Auto()});
            AdaptiveTextBlock title, value;
            title.Text = set.Facts[row].Title;
            title.Wrap = value.Wrap = true;
            value.Text = set.Facts[row].Value;
            auto t = Text(title, TextWeight::Bolder);
            auto v = Text(value);
            for (auto& [cell, column] : {std::pair{t, 0}, std::pair{v, 1}}) {
                Xaml::Grid::SetRow(*cell, static_cast<std::int32_t>(row));
                Xaml::Grid::SetColumn(*cell, column);
                grid->AppendChild(cell);
            }
        }
        return grid;
    }

    const AdaptiveHostConfig& config_;
    std::vector<AdaptiveWarning>& warnings_;
};

}  // namespace

std::shared_ptr<RenderedAdaptiveCard> AdaptiveCardRenderer::RenderAdaptiveCard(
    const std::shared_ptr<AdaptiveCard>& card) {
    if (!card) throw std::invalid_argument("There is no card to render.");
    auto rendered = std::make_shared<RenderedAdaptiveCard>();
    rendered->card_ = card;
    // Returns before anything is built, which leaves element_ null beside the error.
    if (card->Version > AdaptiveCard::SupportedVersion) {
        rendered->errors_.push_back({"UnsupportedSchemaVersion", "The card's version " + card->Version.ToString() +
                                                                     " is newer than the renderer's " +
                                                                     AdaptiveCard::SupportedVersion.ToString() + "."});
        return rendered;
    }
    Builder builder(*config_, rendered->warnings_);
    auto root = builder.Stack(card->Body);
    if (!card->Actions.empty()) {
        auto row = std::make_shared<Xaml::StackPanel>();
        row->Orientation(Xaml::Orientation::Horizontal);
        std::weak_ptr<RenderedAdaptiveCard> weak = rendered;
        for (const auto& action : card->Actions) {
            auto button = std::make_shared<Xaml::Button>();
            button->Content(action->Title);
            if (!action->Id.empty()) button->Name(action->Id);
            // The button holds the card weakly: the rendered card owns the tree the button is in.
            button->Click([weak, action](Xaml::UIElement&, Xaml::RoutedEventArgs&) {
                // The lock fails once the last holder of the rendered card has let go, and the
                // click then does nothing. The action itself is captured strongly and lives as
                // long as the button's handler.
                if (auto owner = weak.lock()) owner->Invoke(action);
            });
            row->AppendChild(std::move(button));
        }
        root->AppendChild(std::move(row));
    }
    rendered->element_ = std::move(root);
    return rendered;
}

}  // namespace Velmo::Platform::AdaptiveCards
