/*
 * Turns JSON text into a card's typed elements and actions, or into a configuration of fonts and
 * colours. Both entry points parse the text to an object and wrap each nested object in a Members,
 * which does the lookups, the kind checks and the wording of messages. Fail throws and ends the
 * whole parse; Warn adds to one list handed down through the recursion, and parsing goes on with a
 * default or without the item. The location text grows at each level, so a message tells the path
 * to the spot.
 */
#include "platform/adaptivecards/AdaptiveCard.h"

#include <array>
#include <cmath>
#include <utility>

#include "platform/json/Json.h"
#include "platform/xaml/Values.h"

namespace Velmo::Platform::AdaptiveCards {

namespace {

// Messages name members and types, never the card's own texts.
std::string Capitalised(std::string text) {
    // Only ASCII letters change, whatever the locale; a text starting with a quote or a UTF-8 byte
    // stays as it is.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}
// Being noreturn, it lets ReadColor end in a catch block without a return. Locations are written
// in lower case so that they can be nested; the capital is added here, once the sentence is
// complete.
[[noreturn]] void Fail(std::string message) { throw AdaptiveCardParseError(Capitalised(std::move(message))); }

template <class E, std::size_t N>
using NameTable = std::array<std::pair<std::string_view, E>, N>;

// The rows must keep the order of TextSize: ReadTable writes row i into slot i of FontSizes, so
// "default" in row 1 sets the 14 there. WeightNames is bound to FontWeights in the same way.
constexpr NameTable<TextSize, 5> SizeNames{{{"small", TextSize::Small},
                                            {"default", TextSize::Default},
                                            {"medium", TextSize::Medium},
                                            {"large", TextSize::Large},
                                            {"extraLarge", TextSize::ExtraLarge}}};
constexpr NameTable<TextWeight, 3> WeightNames{
    {{"lighter", TextWeight::Lighter}, {"default", TextWeight::Default}, {"bolder", TextWeight::Bolder}}};
// The row order must match ForegroundColors, which the host configuration fills by row number.
constexpr NameTable<ForegroundColor, 7> ColorNames{{{"default", ForegroundColor::Default},
                                                    {"dark", ForegroundColor::Dark},
                                                    {"light", ForegroundColor::Light},
                                                    {"accent", ForegroundColor::Accent},
                                                    {"good", ForegroundColor::Good},
                                                    {"warning", ForegroundColor::Warning},
                                                    {"attention", ForegroundColor::Attention}}};
// This table and the next serve only lookups by name, so their row order carries no meaning.
constexpr NameTable<HAlignment, 3> AlignmentNames{
    {{"left", HAlignment::Left}, {"center", HAlignment::Center}, {"right", HAlignment::Right}}};
constexpr NameTable<ImageSize, 5> ImageSizeNames{{{"auto", ImageSize::Auto},
                                                  {"stretch", ImageSize::Stretch},
                                                  {"small", ImageSize::Small},
                                                  {"medium", ImageSize::Medium},
                                                  {"large", ImageSize::Large}}};

// The members of one JSON object of the card, read with the card's rules.
class Members {
public:
    // The object and the warning list are held by reference and must outlive this reader. Refusing
    // anything but an object here spares the lookups that check.
    Members(const Json& object, std::string where, std::vector<AdaptiveWarning>& warnings)
        : object_(object), where_(std::move(where)), warnings_(warnings) {
        if (!object_.is_object()) Fail(where_ + " is not an object.");
    }

    // A null member counts as absent: an optional one takes its default and a required one fails.
    const Json* Find(std::string_view key) const {
        const Json* v = FindMember(object_, key);
        return v && !v->is_null() ? v : nullptr;
    }
    // A value of another kind fails even where the member is optional. An empty text satisfies
    // required.
    std::string Text(std::string_view key, bool required = false) const {
        const Json* v = Find(key);
        if (!v) {
            if (required) Fail(where_ + " has no \"" + std::string(key) + "\".");
            return {};
        }
        if (!v->is_string()) Fail(Member(key) + " is not a text.");
        return v->get<std::string>();
    }
    // Nothing is converted: the text "true" or the number 1 is an error.
    bool Bool(std::string_view key, bool fallback) const {
        const Json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_boolean()) Fail(Member(key) + " is not true or false.");
        return v->get<bool>();
    }
    // An absent array is a null pointer, which the callers treat as an empty list.
    const Json* Array(std::string_view key) const {
        const Json* v = Find(key);
        if (v && !v->is_array()) Fail(Member(key) + " is not an array.");
        return v;
    }
    // A name of the table in any letter case; another name is a warning and gives the fallback.
    template <class E, std::size_t N>
    E Enum(std::string_view key, const NameTable<E, N>& names, E fallback) const {
        // Asking first keeps an absent member silent; only a value that is present but unknown
        // earns a warning. A value that is not a text fails in Text.
        if (!Find(key)) return fallback;
        auto text = Text(key);
        for (const auto& [name, value] : names)
            if (Xaml::Detail::AsciiEqualsIgnoreCase(name, text)) return value;
        Warn("InvalidValue", Member(key) + " has a value the renderer does not know; its default is used.");
        return fallback;
    }
    void Warn(std::string code, std::string message) const {
        warnings_.push_back({std::move(code), Capitalised(std::move(message))});
    }
    // Nests with other locations, as in: the "width" of column 0 of element 2 of the "body" of the
    // card.
    std::string Member(std::string_view key) const { return "the \"" + std::string(key) + "\" of " + where_; }
    const std::string& Where() const { return where_; }
    std::vector<AdaptiveWarning>& Warnings() const { return warnings_; }

private:
    const Json& object_;
    std::string where_;
    std::vector<AdaptiveWarning>& warnings_;
};

// Declared early because containers and columns hold elements themselves, so ParseElements and
// ParseElement call each other.
ElementPtr ParseElement(const Json& json, const std::string& where, std::vector<AdaptiveWarning>& warnings);

// Keeps the card's order and closes the gaps of skipped elements. The number in a message is the
// position in the JSON, which can be higher than the one in the result.
std::vector<ElementPtr> ParseElements(const Members& m, std::string_view key) {
    std::vector<ElementPtr> out;
    const Json* list = m.Array(key);
    if (!list) return out;
    for (std::size_t i = 0; i < list->size(); ++i) {
        auto where = "element " + std::to_string(i) + " of the \"" + std::string(key) + "\" of " + m.Where();
        if (auto e = ParseElement((*list)[i], where, m.Warnings())) out.push_back(std::move(e));
    }
    return out;
}

// Brings a width to one spelling: 2 and "2" give "2", "50px" stays "50px", "AUTO" gives "auto". A
// bad number or text is a warning and gives "auto", while a boolean, array or object is an error.
std::string ColumnWidth(const Members& m) {
    const Json* v = m.Find("width");
    if (!v) return "auto";
    if (v->is_number()) {
        double weight = v->get<double>();
        // A negative number returns nothing here and falls through to the warning at the end.
        if (std::isfinite(weight) && weight >= 0) return JsNumberText(weight);
    } else if (v->is_string()) {
        auto text = v->get<std::string>();
        if (Xaml::Detail::AsciiEqualsIgnoreCase(text, "auto")) return "auto";
        if (Xaml::Detail::AsciiEqualsIgnoreCase(text, "stretch")) return "stretch";
        // Strips the suffix only when something stands before it, so a bare "px" stays whole.
        // Unlike the two words above, the suffix must be in lower case.
        auto number = text.size() > 2 && text.ends_with("px") ? text.substr(0, text.size() - 2) : text;
        try {
            double n = Xaml::ParseMarkupDouble(number);
            // number equals text exactly when no suffix was cut. That keeps "2" a weight and gives
            // "50px" its unit back.
            if (std::isfinite(n) && n >= 0) return number == text ? JsNumberText(n) : JsNumberText(n) + "px";
        } catch (const std::invalid_argument&) {}
    } else {
        Fail(m.Member("width") + " is not a text or a number.");
    }
    m.Warn("InvalidValue", m.Member("width") + " is not a column width; \"auto\" is used.");
    return "auto";
}

std::shared_ptr<AdaptiveColumn> ParseColumn(const Json& json, const std::string& where,
                                            std::vector<AdaptiveWarning>& warnings) {
    Members m(json, where, warnings);
    // Inside a ColumnSet the type may be left out, but another type is an error there, not a
    // skipped item.
    if (m.Find("type") && m.Text("type") != "Column") Fail(m.Member("type") + " is not \"Column\".");
    auto column = std::make_shared<AdaptiveColumn>();
    column->Id = m.Text("id");
    column->IsVisible = m.Bool("isVisible", true);
    column->Width = ColumnWidth(m);
    column->Items = ParseElements(m, "items");
    return column;
}

// Types match in exact letter case, so "textblock" is skipped as unknown. Returns null for a
// skipped element; the members shared by all elements are read at the end.
ElementPtr ParseElement(const Json& json, const std::string& where, std::vector<AdaptiveWarning>& warnings) {
    Members m(json, where, warnings);
    const auto type = m.Text("type", true);
    ElementPtr element;
    if (type == "TextBlock") {
        auto t = std::make_shared<AdaptiveTextBlock>();
        t->Text = m.Text("text", true);
        t->Size = m.Enum("size", SizeNames, TextSize::Default);
        t->Weight = m.Enum("weight", WeightNames, TextWeight::Default);
        t->Color = m.Enum("color", ColorNames, ForegroundColor::Default);
        t->IsSubtle = m.Bool("isSubtle", false);
        t->Wrap = m.Bool("wrap", false);
        t->HorizontalAlignment = m.Enum("horizontalAlignment", AlignmentNames, HAlignment::Left);
        element = t;
    } else if (type == "Image") {
        auto i = std::make_shared<AdaptiveImage>();
        i->Url = m.Text("url", true);
        i->AltText = m.Text("altText");
        i->Size = m.Enum("size", ImageSizeNames, ImageSize::Auto);
        i->HorizontalAlignment = m.Enum("horizontalAlignment", AlignmentNames, HAlignment::Left);
        element = i;
    } else if (type == "Container") {
        auto c = std::make_shared<AdaptiveContainer>();
        c->Items = ParseElements(m, "items");
        element = c;
    } else if (type == "ColumnSet") {
        auto set = std::make_shared<AdaptiveColumnSet>();
        if (const Json* columns = m.Array("columns"))
            for (std::size_t i = 0; i < columns->size(); ++i)
                set->Columns.push_back(
                    ParseColumn((*columns)[i], "column " + std::to_string(i) + " of " + where, warnings));
        element = set;
    } else if (type == "Column") {
        // ParseColumn reads id and isVisible itself for columns inside a set; the shared lines
        // below read them again from the same object, with the same outcome.
        element = ParseColumn(json, where, warnings);
    } else if (type == "FactSet") {
        auto set = std::make_shared<AdaptiveFactSet>();
        if (const Json* facts = m.Array("facts"))
            for (std::size_t i = 0; i < facts->size(); ++i) {
                // A fact has no type of its own, and both texts are required; one bad fact ends
                // the whole parse.
                Members fact((*facts)[i], "fact " + std::to_string(i) + " of " + where, warnings);
                set->Facts.push_back({fact.Text("title", true), fact.Text("value", true)});
            }
        element = set;
    } else {
        // Returns before reading anything but the type, so mistakes inside an unknown element
        // raise no error.
        m.Warn("UnknownElementType",
               "An element of type \"" + type + "\" is not known to the renderer; it is skipped.");
        return nullptr;
    }
    element->Id = m.Text("id");
    element->IsVisible = m.Bool("isVisible", true);
    return element;
}

ActionPtr ParseAction(const Json& json, const std::string& where, std::vector<AdaptiveWarning>& warnings) {
    Members m(json, where, warnings);
    const auto type = m.Text("type", true);
    ActionPtr action;
    if (type == "Action.OpenUrl") {
        auto open = std::make_shared<AdaptiveOpenUrlAction>();
        open->Url = m.Text("url", true);
        action = open;
    } else if (type == "Action.Submit") {
        auto submit = std::make_shared<AdaptiveSubmitAction>();
        const Json* data = m.Find("data");
        // The data may be any JSON value and is written back as text. Absent and null both give
        // "null", since Find treats them alike.
        submit->DataJson = data ? data->dump() : "null";
        action = submit;
    } else {
        m.Warn("UnknownActionElementType",
               "An action of type \"" + type + "\" is not known to the renderer; it is skipped.");
        return nullptr;
    }
    action->Id = m.Text("id");
    action->Title = m.Text("title");
    return action;
}

AdaptiveCardVersion ParseVersion(const Members& m) {
    const auto text = m.Text("version", true);
    AdaptiveCardVersion v;
    // "1.5" splits into 1 and 5. Without a dot, substr up to npos takes the whole text and the
    // minor number is 0, so "1" reads as 1.0.
    auto dot = text.find('.');
    auto major = Xaml::Detail::ParseDecimal(text.substr(0, dot));
    auto minor =
        dot == std::string::npos ? std::optional<long long>(0) : Xaml::Detail::ParseDecimal(text.substr(dot + 1));
    // Rules out signs, blanks and letters, independently of what ParseDecimal accepts.
    bool digits = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
    if (!digits || !major || !minor || *major > 0xFFFF || *minor > 0xFFFF)
        Fail(m.Member("version") + " is not a version such as \"1.5\".");
    // The limit of 0xFFFF checked above keeps these casts from losing digits.
    v.Major = static_cast<std::uint32_t>(*major);
    v.Minor = static_cast<std::uint32_t>(*minor);
    return v;
}

// The second argument opens the message, so a failure tells a card from a host configuration.
Json ParseObjectText(std::string_view text, const char* what) {
    Json json;
    try {
        json = ParseJson(text);
    } catch (const JsonParseError& e) {
        Fail(std::string(what) + " is not readable: " + e.what());
    }
    if (!json.is_object()) Fail(std::string(what) + " is not a JSON object.");
    return json;
}

}  // namespace

AdaptiveCardParseResult AdaptiveCard::FromJsonString(std::string_view text) {
    const Json json = ParseObjectText(text, "The card");
    AdaptiveCardParseResult result;
    // Members writes straight into the result's warning list, so result has to be declared before
    // it.
    Members m(json, "the card", result.Warnings);
    if (m.Text("type", true) != "AdaptiveCard") Fail(m.Member("type") + " is not \"AdaptiveCard\".");
    auto card = std::make_shared<AdaptiveCard>();
    // The version is recorded, not compared with SupportedVersion; a card that says 1.6 is read
    // like any other.
    card->Version = ParseVersion(m);
    card->FallbackText = m.Text("fallbackText");
    card->Body = ParseElements(m, "body");
    if (const Json* actions = m.Array("actions"))
        for (std::size_t i = 0; i < actions->size(); ++i)
            if (auto a = ParseAction((*actions)[i], "action " + std::to_string(i) + " of the card", result.Warnings))
                card->Actions.push_back(std::move(a));
    result.AdaptiveCard = std::move(card);
    return result;
}

namespace {

// N is deduced from both the names and the array, so a table of the wrong length does not compile.
// Slots whose name is absent keep their defaults; a value the read function refuses fails the
// whole configuration.
template <class T, class E, std::size_t N>
void ReadTable(const Members& m, std::string_view key, const NameTable<E, N>& names, T (&out)[N],
               bool (*read)(const Json&, T&)) {
    const Json* table = m.Find(key);
    if (!table) return;
    Members entries(*table, "the \"" + std::string(key) + "\" of " + m.Where(), m.Warnings());
    for (std::size_t i = 0; i < N; ++i)
        if (const Json* v = entries.Find(names[i].first); v && !read(*v, out[i]))
            Fail(entries.Member(names[i].first) + " is not a valid value.");
}

// Zero, negative numbers and texts such as "14" are refused, and out is left untouched.
bool ReadSize(const Json& v, double& out) {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() <= 0) return false;
    out = v.get<double>();
    return true;
}

// Accepts whole numbers from 1 to 999; out changes only on success.
bool ReadWeight(const Json& v, std::uint16_t& out) {
    auto w = ReadInteger<std::uint16_t>(v);
    if (!w || *w < 1 || *w > 999) return false;
    out = *w;
    return true;
}

void ReadFonts(const Members& m, AdaptiveHostConfig& config) {
    if (m.Find("fontFamily")) config.FontFamily = m.Text("fontFamily");
    ReadTable(m, "fontSizes", SizeNames, config.FontSizes, &ReadSize);
    ReadTable(m, "fontWeights", WeightNames, config.FontWeights, &ReadWeight);
}

// Only the colour parser's invalid_argument is reworded. The error Text throws for a value that is
// not a text is a runtime_error, so it passes this catch unchanged.
Xaml::Color ReadColor(const Members& m, std::string_view key, Xaml::Color fallback) {
    if (!m.Find(key)) return fallback;
    try {
        return Xaml::Color::Parse(m.Text(key));
    } catch (const std::invalid_argument&) {
        Fail(m.Member(key) + " is not a colour such as \"#FF000000\".");
    }
}

}  // namespace

AdaptiveHostConfigParseResult AdaptiveHostConfig::FromJsonString(std::string_view text) {
    const Json json = ParseObjectText(text, "The host configuration");
    // Members needs a list to refer to, but nothing on this path calls Warn: a bad value in the
    // configuration is an error.
    std::vector<AdaptiveWarning> ignored;
    Members m(json, "the host configuration", ignored);
    auto config = std::make_shared<AdaptiveHostConfig>();
    // The top level is read first and "fontTypes" > "default" after it, so the nested value wins:
    // with a default size of 15 outside and 16 inside, the result is 16.
    ReadFonts(m, *config);
    if (const Json* types = m.Find("fontTypes")) {
        Members fontTypes(*types, m.Member("fontTypes"), ignored);
        if (const Json* def = fontTypes.Find("default"))
            ReadFonts(Members(*def, fontTypes.Member("default"), ignored), *config);
    }
    // Every level down to the colours may be absent, which keeps the built-in ones; a level that
    // is present but not an object fails.
    if (const Json* styles = m.Find("containerStyles")) {
        Members containerStyles(*styles, m.Member("containerStyles"), ignored);
        if (const Json* def = containerStyles.Find("default")) {
            Members style(*def, containerStyles.Member("default"), ignored);
            if (const Json* colors = style.Find("foregroundColors")) {
                Members foreground(*colors, style.Member("foregroundColors"), ignored);
                for (std::size_t i = 0; i < ColorNames.size(); ++i)
                    if (const Json* c = foreground.Find(ColorNames[i].first)) {
                        Members pair(*c, foreground.Member(ColorNames[i].first), ignored);
                        // The slot still holds the built-in pair, which serves as the fallback: an
                        // "accent" that gives only "default" changes that colour in slot 3 and
                        // keeps its subtle one.
                        auto& out = config->ForegroundColors[i];
                        out.Default = ReadColor(pair, "default", out.Default);
                        out.Subtle = ReadColor(pair, "subtle", out.Subtle);
                    }
            }
        }
    }
    return {std::move(config)};
}

}  // namespace Velmo::Platform::AdaptiveCards
