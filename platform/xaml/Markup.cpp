/*
 * Turns XAML markup into objects in two stages. Compiling walks the pugixml tree once and produces
 * constant Recipe trees in which types, properties and plain values are resolved; building makes
 * new objects from a recipe, with BuildContext carrying the resource scopes, the template's owner
 * and the source name. Recipes of package files stay in a process-wide cache, while text given
 * directly is compiled each time. Dictionary entries and template contents are built later, on
 * lookup or when applied, so their closures keep what they need. Faults at either stage surface as
 * MarkupError naming the source.
 */
#include "platform/xaml/Markup.h"

#include <pugixml.hpp>

#include <any>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/winrt/Application.h"
#include "platform/winrt/Package.h"
#include "platform/xaml/Controls.h"
#include "platform/xaml/Dialogs.h"
#include "platform/xaml/NavigationView.h"

namespace Velmo::Platform::Xaml {

namespace {

constexpr std::string_view PresentationNamespace = "http://schemas.microsoft.com/winfx/2006/xaml/presentation";
constexpr std::string_view XamlNamespace = "http://schemas.microsoft.com/winfx/2006/xaml";
// Attributes in this namespace and the next one are skipped, so design-time hints such as
// d:DesignWidth need no property.
constexpr std::string_view CompatibilityNamespace = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view DesignNamespace = "http://schemas.microsoft.com/expression/blend/2008";

// --- Types --------------------------------------------------------------------------------------------

struct TypeTable {
    std::mutex mutex;
    // A std::map keeps its nodes in place as others are added, which lets XamlTypeRegistry::Find
    // hand out a pointer after releasing the lock. The transparent comparison allows lookups by
    // string_view.
    std::map<std::string, XamlTypeInfo, std::less<>> types;
};

template <class T>
std::function<ObjectPtr()> Maker() {
    return [] { return std::make_shared<T>(); };
}

// Bases are stored by name and followed only at lookup, so the order of the rows has no effect. A
// row without a factory can be a base or a style's target, but CompileObject refuses it as an
// element.
void AddBuiltIns(TypeTable& t) {
    auto add = [&](std::string name, std::string base, std::function<ObjectPtr()> create = nullptr) {
        t.types[name] = XamlTypeInfo{name, std::move(base), std::move(create)};
    };
    add("DependencyObject", "");
    add("Brush", "DependencyObject");
    add("SolidColorBrush", "Brush", Maker<SolidColorBrush>());
    add("AcrylicBrush", "Brush", Maker<AcrylicBrush>());
    add("Transform", "DependencyObject");
    add("ScaleTransform", "Transform", Maker<ScaleTransform>());
    add("Geometry", "DependencyObject");
    add("PathGeometry", "Geometry");
    add("UIElement", "DependencyObject");
    add("FrameworkElement", "UIElement");
    add("Panel", "FrameworkElement");
    add("Grid", "Panel", Maker<Grid>());
    add("StackPanel", "Panel", Maker<StackPanel>());
    add("Canvas", "Panel", Maker<Canvas>());
    add("Border", "FrameworkElement", Maker<Border>());
    add("TextBlock", "FrameworkElement", Maker<TextBlock>());
    add("ContentPresenter", "FrameworkElement", Maker<ContentPresenter>());
    add("Rectangle", "FrameworkElement", Maker<Rectangle>());
    add("Image", "FrameworkElement", Maker<Image>());
    add("IconElement", "FrameworkElement");
    add("PathIcon", "IconElement", Maker<PathIcon>());
    add("Control", "FrameworkElement");
    add("ContentControl", "Control", Maker<ContentControl>());
    add("Page", "ContentControl", Maker<Page>());
    add("ButtonBase", "ContentControl");
    add("Button", "ButtonBase", Maker<Button>());
    add("AppBarButton", "Button", Maker<AppBarButton>());
    add("HyperlinkButton", "ButtonBase", Maker<HyperlinkButton>());
    add("ToggleButton", "ButtonBase");
    add("CheckBox", "ToggleButton", Maker<CheckBox>());
    add("RadioButton", "ToggleButton", Maker<RadioButton>());
    add("ToggleSwitch", "Control", Maker<ToggleSwitch>());
    add("RangeBase", "Control");
    add("Slider", "RangeBase", Maker<Slider>());
    add("ItemsControl", "Control");
    add("Selector", "ItemsControl");
    add("ComboBox", "Selector", Maker<ComboBox>());
    add("ComboBoxItem", "ContentControl", Maker<ComboBoxItem>());
    add("DropShadowPanel", "ContentControl", Maker<DropShadowPanel>());
    add("UserControl", "Control", Maker<UserControl>());
    add("ContentDialog", "ContentControl", Maker<ContentDialog>());
    add("FlyoutPresenter", "Control");
    add("MenuFlyoutPresenter", "Control");
    add("FlyoutBase", "DependencyObject");
    add("Flyout", "FlyoutBase", Maker<Flyout>());
    add("MenuFlyout", "FlyoutBase", Maker<MenuFlyout>());
    add("MenuFlyoutItemBase", "Control");
    add("MenuFlyoutItem", "MenuFlyoutItemBase", Maker<MenuFlyoutItem>());
    add("AutomationProperties", "");
    add("BitmapIcon", "IconElement", Maker<BitmapIcon>());
    add("NavigationView", "ContentControl", Maker<NavigationView>());
    add("NavigationViewItem", "ContentControl", Maker<NavigationViewItem>());
}

TypeTable& Types() {
    // Filled inside the initializer of a local static, which C++ runs once even with several
    // threads, so adding the built-in rows needs no lock. The table is never freed and stays
    // usable during shutdown.
    static TypeTable* t = [] {
        auto* table = new TypeTable();
        AddBuiltIns(*table);
        return table;
    }();
    return *t;
}

// --- Names ----------------------------------------------------------------------------------------------

std::string_view Prefix(std::string_view qualified) {
    auto colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}
std::string_view Local(std::string_view qualified) {
    auto colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Walks from the node up to the document, so the nearest declaration wins. A missing default
// declaration means the presentation namespace, and an undeclared prefix gives an empty string,
// which TypeNameOf turns into an error.
std::string NamespaceOf(pugi::xml_node node, std::string_view prefix) {
    std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (auto n = node; n; n = n.parent())
        if (auto a = n.attribute(attr.c_str())) return a.value();
    return prefix.empty() ? std::string(PresentationNamespace) : std::string();
}

// The registry name of a qualified name: built-in types by short name, "x:Double", "using:" types by
// namespace and name.
std::string TypeNameOf(pugi::xml_node context, std::string_view qualified, const std::string& source) {
    auto prefix = Prefix(qualified);
    auto local = Local(qualified);
    auto ns = NamespaceOf(context, prefix);
    if (ns == PresentationNamespace) return std::string(local);
    if (ns == XamlNamespace) return "x:" + std::string(local);
    // With the prefix app declared as using:Shop.Views, app:Card becomes Shop.Views.Card; 6 is the
    // length of "using:".
    if (ns.starts_with("using:")) return ns.substr(6) + "." + std::string(local);
    throw MarkupError(source + ": the element or type '" + std::string(qualified) +
                      "' is in a namespace the reader does not know.");
}

struct Extension {
    std::string name, argument;
};
// Splits {Name argument} at the first space and trims the argument, so {StaticResource Accent}
// gives StaticResource and Accent, while {x:Null} has an empty argument. Text without both outer
// braces gives no value, which CompileValue takes as plain text.
std::optional<Extension> ParseExtension(std::string_view text) {
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
    auto inner = text.substr(1, text.size() - 2);
    auto space = inner.find(' ');
    Extension e;
    e.name = std::string(inner.substr(0, space));
    if (space != std::string_view::npos) {
        auto arg = inner.substr(space + 1);
        while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
        while (!arg.empty() && arg.back() == ' ') arg.remove_suffix(1);
        e.argument = std::string(arg);
    }
    return e;
}

// Follows base names through the registry. The limit of 32 steps ends the walk if registered types
// name each other as bases; an unknown type matches only its own name.
bool IsA(std::string type, std::string_view base) {
    for (int depth = 0; depth < 32 && !type.empty(); ++depth) {
        if (type == base) return true;
        const auto* info = XamlTypeRegistry::Find(type);
        if (!info) return false;
        type = info->BaseName;
    }
    return false;
}

// --- Recipes: an asset compiled once (types, properties and plain values resolved) ----------------------

struct Recipe;
using RecipePtr = std::shared_ptr<const Recipe>;

// One property value of an element, style setter or visual state.
struct Value {
    // The kind decides which of the fields below is filled. Ready values are copied at each build,
    // while the other kinds are looked up, made or bound then.
    enum class Kind { Ready, Text, Resource, ThemeResource, Null, Object, TemplateBinding, Binding, DataBinding };
    const DependencyProperty* property = nullptr;
    Kind kind = Kind::Ready;
    std::any ready;                              // Ready: converted once (not an object)
    std::string text;                            // Text: converted anew each time (it makes an object)
    std::string key;                             // Resource, ThemeResource, Binding: the resource key
    std::string path;                            // Binding, DataBinding: the source's property
    const DependencyProperty* source = nullptr;  // TemplateBinding: the control's property
    RecipePtr object;                            // Object
};

struct StateRecipe {
    std::string state, part;
    Value value;
};

// One type serves every kind of recipe, and the kind tells which group of fields has meaning.
// After compiling, recipes are held as pointers to const, so several loads can share a cached tree
// without copying it.
struct Recipe {
    enum class Kind { Dictionary, Style, Template, Reference, Scalar, Object } kind = Kind::Object;
    std::string typeName;
    std::function<ObjectPtr()> create;
    std::vector<Value> values;
    std::string name;  // x:Name
    std::string uid;   // x:Uid: the element's texts come from the component's resources
    std::vector<RecipePtr> content;
    std::optional<std::string> text;
    RecipePtr resources;
    // Dictionary
    std::string dictionarySource;
    std::vector<std::pair<std::string, RecipePtr>> entries;
    std::vector<std::pair<std::string, RecipePtr>> themes;
    std::vector<RecipePtr> merged;
    // Style and template
    std::string targetType;
    std::string basedOn;
    std::vector<Value> setters;
    RecipePtr root;
    std::vector<StateRecipe> states;
    // BuildTemplate looks these up while the dictionaries around the template are still at hand.
    std::vector<std::string> referencedKeys;  // every resource key the template names
    // Reference and scalar
    std::string key;
    ObjectPtr scalar;  // boxed values are immutable: every load shares it
};

struct CompileContext {
    std::string source;
    bool inTemplate = false;
    std::string templateTarget;
    // Kept as text until the whole template is compiled, because the part's type, which decides
    // the property, is found in the finished tree.
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> states;  // state, part, prop, value
};

[[noreturn]] void Fail(const CompileContext& cc, const std::string& what) {
    throw MarkupError(cc.source + ": " + what);
}

const DependencyProperty& PropertyOf(std::string_view typeName, std::string_view name, const CompileContext& cc) {
    // A dotted name is an attached property and is looked up on the type before the dot: Grid.Row
    // asks Grid, whatever element carries it. A plain name is searched along the element's base
    // types. Either miss ends in the error below.
    if (auto dot = name.find('.'); dot != std::string_view::npos) {
        if (auto* dp = DependencyProperty::Find(name.substr(0, dot), name.substr(dot + 1))) return *dp;
    } else if (auto* dp = XamlTypeRegistry::FindProperty(typeName, name)) {
        return *dp;
    }
    Fail(cc, "'" + std::string(typeName) + "' has no property '" + std::string(name) + "'.");
}

// Sorts a text into a constant, a reference or a binding. What can be checked without resources is
// checked here, so a bad name or number fails at compile time with the source named; whether a
// resource exists is known only when Resolve runs.
Value CompileValue(const DependencyProperty& dp, std::string_view text, const CompileContext& cc) {
    Value v;
    v.property = &dp;
    if (auto ext = ParseExtension(text)) {
        if (ext->name == "StaticResource" || ext->name == "ThemeResource") {
            v.kind = ext->name == "StaticResource" ? Value::Kind::Resource : Value::Kind::ThemeResource;
            v.key = ext->argument;
        } else if (ext->name == "x:Null") {
            v.kind = Value::Kind::Null;
        } else if (ext->name == "TemplateBinding") {
            if (!cc.inTemplate) Fail(cc, "a template binding outside a template.");
            v.kind = Value::Kind::TemplateBinding;
            // The argument names a property of the templated control, so it is resolved against
            // the template's target type and not the element being filled.
            v.source = &PropertyOf(cc.templateTarget, ext->argument, cc);
        } else if (ext->name == "Binding") {
            // "{Binding Path, Source={StaticResource Key}}": the source's value, taken each time it is made.
            std::string_view argument = ext->argument;
            // ParseExtension took off only the outer braces, so for {Binding Color,
            // Source={StaticResource Accent}} the argument splits into the path Color and a rest
            // that holds an extension of its own.
            auto comma = argument.find(',');
            auto path = argument.substr(0, comma);
            while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
            auto rest = comma == std::string_view::npos ? std::string_view() : argument.substr(comma + 1);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            // A path holding '=' is really an option such as Source=..., written with no path
            // before it, and must not be taken for a property name.
            if (!path.empty() && path.find('=') == std::string_view::npos && (rest.empty() || rest == "Mode=OneWay")) {
                // "{Binding Property}": one way from the data context, refreshed on its change notifications.
                v.kind = Value::Kind::DataBinding;
                v.path = std::string(path);
                return v;
            }
            auto source = rest.starts_with("Source=") ? ParseExtension(rest.substr(7)) : std::nullopt;
            if (path.empty() || !source || source->name != "StaticResource")
                Fail(cc, "a binding needs a path, and either Mode=OneWay or a Source={StaticResource Key}.");
            v.kind = Value::Kind::Binding;
            v.path = std::string(path);
            v.key = source->argument;
        } else {
            Fail(cc, "the markup extension '" + ext->name + "' is not supported.");
        }
        return v;
    }
    try {
        // Converted even when the result is thrown away, so that faulty text is reported now. A
        // value that is an object is kept as text, since each build makes its own instance; other
        // values are kept converted.
        std::any converted = dp.Operations().fromText(text);
        if (dp.Operations().holdsObject) {
            v.kind = Value::Kind::Text;
            v.text = std::string(text);
        } else {
            v.kind = Value::Kind::Ready;
            v.ready = std::move(converted);
        }
    } catch (const std::exception& e) {
        Fail(cc, "'" + dp.Name() + "': " + e.what());
    }
    return v;
}

RecipePtr CompileObject(pugi::xml_node node, CompileContext& cc);
RecipePtr CompileDictionary(pugi::xml_node node, CompileContext& cc);

// The value of a property element ("Setter.Value", "Type.Property"): its one object, or its text.
Value CompileElementValue(const DependencyProperty& dp, pugi::xml_node holder, CompileContext& cc) {
    // pugixml's default parse leaves out comments and whitespace-only text, so the first child is
    // the object or the text. Text goes through CompileValue and may be a markup extension; an
    // empty holder counts as empty text.
    auto inner = holder.first_child();
    if (inner.type() != pugi::node_element) return CompileValue(dp, inner.value(), cc);
    Value v;
    v.property = &dp;
    v.kind = Value::Kind::Object;
    v.object = CompileObject(inner, cc);
    return v;
}

// Only gathers the setters into cc.states; CompileTemplate checks and compiles them. Unknown
// elements are refused at every level.
void CompileVisualStates(pugi::xml_node groups, CompileContext& cc) {
    for (auto group : groups.children()) {
        if (group.type() != pugi::node_element) continue;
        if (Local(group.name()) != "VisualStateGroup") Fail(cc, "unknown element '" + std::string(group.name()) + "'.");
        for (auto state : group.children()) {
            if (state.type() != pugi::node_element) continue;
            if (Local(state.name()) != "VisualState") Fail(cc, "unknown element '" + std::string(state.name()) + "'.");
            std::string stateName = state.attribute("x:Name").value();
            for (auto setters : state.children()) {
                if (setters.type() != pugi::node_element) continue;
                if (std::string_view(setters.name()) != "VisualState.Setters")
                    Fail(cc, "unknown element '" + std::string(setters.name()) + "'.");
                for (auto s : setters.children()) {
                    if (s.type() != pugi::node_element) continue;
                    std::string_view target = s.attribute("Target").value();
                    auto dot = target.find('.');
                    if (Local(s.name()) != "Setter" || dot == std::string_view::npos)
                        Fail(cc, "a visual state setter needs a Target \"Part.Property\".");
                    // Split at the first dot: Root.Background gives part Root and property
                    // Background, and Root.Grid.Row leaves Grid.Row, which PropertyOf reads as an
                    // attached property.
                    cc.states.emplace_back(stateName, std::string(target.substr(0, dot)),
                                           std::string(target.substr(dot + 1)), s.attribute("Value").value());
                }
            }
        }
    }
}

// Returns null when the type is none of those listed, which lets CompileObject go on to the
// registry. The text is parsed once, and bad text becomes an error with the source's name.
RecipePtr Scalar(const std::string& type, pugi::xml_node node, const CompileContext& cc) {
    std::string text = node.child_value();
    auto r = std::make_shared<Recipe>();
    r->kind = Recipe::Kind::Scalar;
    try {
        if (type == "x:Double") r->scalar = Box(ParseMarkupDouble(text), "Double");
        if (type == "x:String") r->scalar = BoxString(text);
        if (type == "x:Boolean") r->scalar = Box(ValueTraits<bool>::FromText(text), "Boolean");
        if (type == "x:Int32") r->scalar = Box(ValueTraits<std::int32_t>::FromText(text), "Int32");
        if (type == "Thickness") r->scalar = Box(Thickness::Parse(text), "Thickness");
        if (type == "CornerRadius") r->scalar = Box(CornerRadius::Parse(text), "CornerRadius");
        if (type == "Color") r->scalar = Box(Color::Parse(text), "Color");
        if (type == "FontFamily") r->scalar = Box(FontFamily{text}, "FontFamily");
    } catch (const std::invalid_argument& e) {
        Fail(cc, e.what());
    }
    return r->scalar ? r : nullptr;
}

RecipePtr CompileStyle(pugi::xml_node node, CompileContext& cc) {
    auto r = std::make_shared<Recipe>();
    r->kind = Recipe::Kind::Style;
    r->targetType = TypeNameOf(node, node.attribute("TargetType").value(), cc.source);
    if (!XamlTypeRegistry::Find(r->targetType)) Fail(cc, "unknown target type '" + r->targetType + "'.");
    if (auto basedOn = node.attribute("BasedOn")) {
        auto ext = ParseExtension(basedOn.value());
        if (!ext || ext->name != "StaticResource") Fail(cc, "BasedOn needs a StaticResource.");
        r->basedOn = ext->argument;
    }
    auto setter = [&](pugi::xml_node s) {
        if (s.type() != pugi::node_element) return;
        if (Local(s.name()) != "Setter") Fail(cc, "unknown element '" + std::string(s.name()) + "' in a style.");
        const auto& dp = PropertyOf(r->targetType, s.attribute("Property").value(), cc);
        if (auto value = s.attribute("Value")) {
            r->setters.push_back(CompileValue(dp, value.value(), cc));
        } else if (auto holder = s.child("Setter.Value")) {
            r->setters.push_back(CompileElementValue(dp, holder, cc));
        }
    };
    for (auto child : node.children()) {
        if (std::string_view(child.name()) == "Style.Setters") {
            for (auto s : child.children()) setter(s);
        } else {
            setter(child);
        }
    }
    return r;
}

// The recipe of the named element of a template, or null.
const Recipe* Named(const Recipe& r, const std::string& name) {
    // Depth first, through the content and then the objects held in property values; the first
    // match wins.
    if (r.name == name) return &r;
    for (const auto& c : r.content)
        if (auto* f = Named(*c, name)) return f;
    for (const auto& v : r.values)
        if (v.object)
            if (auto* f = Named(*v.object, name)) return f;
    return nullptr;
}

// Gathers keys from nested objects, setters, dictionary entries and states as well as from the
// recipe's own values. A key used twice is listed twice, which costs BuildTemplate a second lookup
// and nothing else.
void CollectKeys(const Recipe& r, std::vector<std::string>& keys) {
    auto take = [&](const Value& v) {
        if (!v.key.empty()) keys.push_back(v.key);
        if (v.object) CollectKeys(*v.object, keys);
    };
    for (const auto& v : r.values) take(v);
    for (const auto& v : r.setters) take(v);
    for (const auto& c : r.content) CollectKeys(*c, keys);
    for (const auto& e : r.entries) CollectKeys(*e.second, keys);
    if (r.root) CollectKeys(*r.root, keys);
    for (const auto& s : r.states) take(s.value);
}

RecipePtr CompileTemplate(pugi::xml_node node, CompileContext& cc) {
    auto r = std::make_shared<Recipe>();
    r->kind = Recipe::Kind::Template;
    r->targetType = TypeNameOf(node, node.attribute("TargetType").value(), cc.source);
    if (!XamlTypeRegistry::Find(r->targetType)) Fail(cc, "unknown target type '" + r->targetType + "'.");
    pugi::xml_node root;
    for (auto child : node.children())
        if (child.type() == pugi::node_element) {
            if (root) Fail(cc, "a template has one root element.");
            root = child;
        }
    // An empty template is accepted, and applying it yields an instance without a root.
    if (!root) return r;
    // A context of its own keeps a nested template's states apart from the outer one's and makes
    // its bindings resolve against its own target type.
    CompileContext inner{cc.source, true, r->targetType, {}};
    r->root = CompileObject(root, inner);
    if (r->root->kind != Recipe::Kind::Object || !IsA(r->root->typeName, "UIElement"))
        Fail(cc, "a template's root must be an element.");
    // Runs after the root is compiled, so a state may name a part wherever it stands. The property
    // is looked up on the part's type, not on the control's.
    for (const auto& [state, part, property, value] : inner.states) {
        const auto* named = Named(*r->root, part);
        if (!named) Fail(cc, "a visual state names no part '" + part + "'.");
        const auto& dp = PropertyOf(named->typeName, property, inner);
        r->states.push_back(StateRecipe{state, part, CompileValue(dp, value, inner)});
    }
    CollectKeys(*r, r->referencedKeys);
    return r;
}

// Types with a recipe form of their own are handled first, then boxed scalars, and what is left
// must be a registered type with a factory. For such an element, attributes become values, dotted
// children become property values, resources or visual states, and plain children become content
// in document order.
RecipePtr CompileObject(pugi::xml_node node, CompileContext& cc) {
    std::string type = TypeNameOf(node, node.name(), cc.source);
    if (type == "ResourceDictionary") return CompileDictionary(node, cc);
    if (type == "Style") return CompileStyle(node, cc);
    if (type == "ControlTemplate") return CompileTemplate(node, cc);
    if (type == "StaticResource") {
        auto r = std::make_shared<Recipe>();
        r->kind = Recipe::Kind::Reference;
        r->key = node.attribute("ResourceKey").value();
        return r;
    }
    if (auto scalar = Scalar(type, node, cc)) return scalar;
    const auto* info = XamlTypeRegistry::Find(type);
    if (!info || !info->Create) Fail(cc, "unknown element '" + std::string(node.name()) + "'.");
    auto r = std::make_shared<Recipe>();
    r->typeName = type;
    r->create = info->Create;
    for (auto attr : node.attributes()) {
        std::string_view name = attr.name();
        if (name == "x:Uid") r->uid = attr.value();
        // These set no property: namespace declarations serve name lookup, x:Key is read by
        // CompileDictionary, and x:Uid was stored above.
        if (name == "xmlns" || name.starts_with("xmlns:") || name == "x:Key" || name == "x:Uid" || name == "x:Class")
            continue;
        if (auto prefix = Prefix(name); !prefix.empty()) {
            auto ns = NamespaceOf(node, prefix);
            if (ns == CompatibilityNamespace || ns == DesignNamespace) continue;
        }
        if (name == "x:Name") name = "Name";
        const auto& dp = PropertyOf(type, name, cc);
        // Comparing addresses catches both spellings, Name and x:Name, because the latter was
        // renamed above. Named and the template's parts rely on r->name.
        if (&dp == &FrameworkElement::NameProperty) r->name = attr.value();
        r->values.push_back(CompileValue(dp, attr.value(), cc));
    }
    for (auto child : node.children()) {
        if (child.type() == pugi::node_pcdata) {
            if (!IsA(type, "TextBlock")) Fail(cc, "'" + std::string(node.name()) + "' takes no text.");
            r->text = child.value();
            continue;
        }
        if (child.type() != pugi::node_element) continue;
        std::string_view childName = child.name();
        if (auto dot = childName.find('.'); dot != std::string_view::npos) {
            auto property = childName.substr(dot + 1);
            if (childName == "VisualStateManager.VisualStateGroups") {
                if (!cc.inTemplate) Fail(cc, "visual states outside a template.");
                CompileVisualStates(child, cc);
            } else if (property == "Resources") {
                auto inner = child.first_child();
                if (!IsA(type, "FrameworkElement") || inner.type() != pugi::node_element)
                    Fail(cc, "misplaced '" + std::string(childName) + "'.");
                r->resources = CompileDictionary(inner, cc);
            } else {
                // The part after the dot is looked up on the element's own type and its bases, so
                // an AppBarButton can be given a property registered for Button.
                r->values.push_back(CompileElementValue(PropertyOf(type, property, cc), child, cc));
            }
            continue;
        }
        r->content.push_back(CompileObject(child, cc));
    }
    return r;
}

RecipePtr CompileDictionary(pugi::xml_node node, CompileContext& cc) {
    auto r = std::make_shared<Recipe>();
    r->kind = Recipe::Kind::Dictionary;
    if (auto source = node.attribute("Source")) r->dictionarySource = source.value();
    for (auto child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        std::string_view name = child.name();
        if (name == "ResourceDictionary.ThemeDictionaries") {
            for (auto theme : child.children()) {
                if (theme.type() != pugi::node_element) continue;
                std::string key = theme.attribute("x:Key").value();
                if (key.empty()) Fail(cc, "a theme dictionary needs a key.");
                r->themes.emplace_back(key, CompileDictionary(theme, cc));
            }
        } else if (name == "ResourceDictionary.MergedDictionaries") {
            for (auto merged : child.children())
                if (merged.type() == pugi::node_element) r->merged.push_back(CompileDictionary(merged, cc));
        } else {
            auto entry = CompileObject(child, cc);
            // The key is x:Key, else a style's target type, else x:Name. A style for Button
            // without x:Key is thus stored under Button.
            std::string key = child.attribute("x:Key").value();
            if (key.empty() && entry->kind == Recipe::Kind::Style) key = entry->targetType;
            if (key.empty()) key = child.attribute("x:Name").value();
            if (key.empty()) Fail(cc, "a resource '" + std::string(name) + "' has no key.");
            r->entries.emplace_back(std::move(key), std::move(entry));
        }
    }
    return r;
}

// A layout must have an element as its root and a resource file a ResourceDictionary; the flag
// picks the check, so one kind of file cannot stand for the other.
RecipePtr CompileRoot(const pugi::xml_document& doc, std::string_view source, bool layout = false) {
    CompileContext cc{std::string(source), false, {}, {}};
    auto root = doc.document_element();
    if (layout) {
        auto r = CompileObject(root, cc);
        if (r->kind != Recipe::Kind::Object || !IsA(r->typeName, "FrameworkElement"))
            Fail(cc, "the root element of a layout is not an element.");
        return r;
    }
    if (TypeNameOf(root, root.name(), cc.source) != "ResourceDictionary")
        Fail(cc, "the root element is not a ResourceDictionary.");
    return CompileDictionary(root, cc);
}

// --- Making objects from recipes ------------------------------------------------------------------------

// What a template's resource references found in the dictionaries it was read from, per theme: kept as
// the objects themselves (not the dictionaries, which hold the template).
struct TemplateStatics {
    std::map<std::string, ObjectPtr> light, dark;
    bool themed = false;  // else the light map serves both themes
};

// Merged dictionaries are searched to any depth, as a theme dictionary inside one also makes the
// lookup depend on the theme.
bool HasThemes(const ResourceDictionary& d) {
    if (!d.ThemeDictionaries().empty()) return true;
    for (const auto& m : d.MergedDictionaries())
        if (HasThemes(*m)) return true;
    return false;
}

struct BuildContext {
    std::string source;
    std::vector<std::shared_ptr<const ResourceDictionary>> scopes;  // dictionaries being made, innermost last
    bool platformResources = false;                                 // making the platform's own dictionary
    // Set by a template's factory; it switches Resolve from the scopes to the control's tree and
    // the objects kept in statics.
    Control* owner = nullptr;                                       // instantiating a template for this control
    TemplateInstance* instance = nullptr;
    std::shared_ptr<const TemplateStatics> statics;
    const XamlReader::UidTexts* texts = nullptr;  // loading a component: the texts of its x:Uid elements
};

// Inside a template: a theme resource is looked up from the control first (its own resources and its
// ancestors' override the dictionary's), a static resource in the template's dictionary first.
ObjectPtr Resolve(const std::string& key, const BuildContext& bc, bool isStatic = true) {
    if (bc.owner) {
        // The theme is read at each call, so a template applied after a theme change takes the
        // other map. Without theme dictionaries only the light map was filled, and it serves both.
        const auto* kept =
            bc.statics ? (bc.statics->themed && WinRT::Application::RequestedTheme() == WinRT::ApplicationTheme::Dark
                              ? &bc.statics->dark
                              : &bc.statics->light)
                       : nullptr;
        auto fromTemplate = [&]() -> ObjectPtr {
            if (!kept) return nullptr;
            auto it = kept->find(key);
            return it == kept->end() ? nullptr : it->second;
        };
        // For a static key the order is template, tree, platform; for a theme key it is tree,
        // template, platform. The second template lookup below repeats a miss for static keys and
        // matters for theme keys.
        if (isStatic)
            if (auto found = fromTemplate()) return found;
        if (auto found = bc.owner->FindResourceInTree(key)) return found;
        if (auto found = fromTemplate()) return found;
        if (auto found = PlatformResources().Lookup(key)) return found;
    } else {
        // Innermost scope first, so an element's own resources hide those of the dictionaries
        // around it.
        for (auto it = bc.scopes.rbegin(); it != bc.scopes.rend(); ++it)
            if (auto found = (*it)->Lookup(key)) return found;
        if (auto found = ApplicationResources().Lookup(key)) return found;
        // For the platform's own dictionary this step is left out, since its scopes already cover
        // it.
        if (!bc.platformResources)
            if (auto found = PlatformResources().Lookup(key)) return found;
    }
    throw MarkupError(bc.source + ": the resource '" + key + "' was not found.");
}

ObjectPtr Build(const RecipePtr& r, BuildContext& bc);
ResourceDictionaryPtr BuildDictionary(const Recipe& r, BuildContext& bc);

// Produces the std::any that the property stores: constants are copied, text is parsed again, and
// resources, nested objects and x:Null pass through the property's fromObject.
std::any Convert(const Value& v, BuildContext& bc) {
    const auto& ops = v.property->Operations();
    switch (v.kind) {
        case Value::Kind::Ready:
            return v.ready;
        case Value::Kind::Text:
            return ops.fromText(v.text);
        case Value::Kind::Resource:
        case Value::Kind::ThemeResource:
            return ops.fromObject(Resolve(v.key, bc, v.kind == Value::Kind::Resource));
        case Value::Kind::Null:
            return ops.fromObject(nullptr);
        case Value::Kind::Object:
            return ops.fromObject(Build(v.object, bc));
        case Value::Kind::Binding: {
            auto object = std::dynamic_pointer_cast<DependencyObject>(Resolve(v.key, bc));
            if (!object) throw MarkupError(bc.source + ": the binding source '" + v.key + "' has no properties.");
            const auto* from = XamlTypeRegistry::FindProperty(object->TypeName(), v.path);
            if (!from)
                throw MarkupError(bc.source + ": '" + std::string(object->TypeName()) + "' has no property '" + v.path +
                                  "'.");
            const std::any& value = object->GetEffectiveValue(*from);
            // The types held in the two std::any values must be the same; no conversion is tried,
            // so a double is refused for a property of another type.
            if (value.type() != v.property->DefaultValue().type())
                throw MarkupError(bc.source + ": the binding's value does not fit '" + v.property->Name() + "'.");
            return value;
        }
        // FillElement deals with both kinds before calling Convert, so they arrive here only from
        // a style setter or a visual state, where they are refused.
        case Value::Kind::TemplateBinding:
        case Value::Kind::DataBinding:
            break;
    }
    throw MarkupError(bc.source + ": a template binding outside a template.");
}

// The first parent type that fits decides. Panels and menu flyouts append, so the order in the
// markup is kept; a ContentControl takes any object, while the other parents need a child of a
// fitting type and otherwise fall through to the error.
void AddContent(Object& parent, const ObjectPtr& child, const Recipe& r, const BuildContext& bc) {
    auto element = std::dynamic_pointer_cast<UIElement>(child);
    if (auto* panel = dynamic_cast<Panel*>(&parent); panel && element) return panel->AppendChild(element);
    if (auto* border = dynamic_cast<Border*>(&parent); border && element) return border->Child(element);
    if (auto* cc = dynamic_cast<ContentControl*>(&parent)) return cc->Content(child);
    if (auto* uc = dynamic_cast<UserControl*>(&parent); uc && element) return uc->Content(element);
    if (auto* flyout = dynamic_cast<Flyout*>(&parent); flyout && element) return flyout->Content(element);
    if (auto* menu = dynamic_cast<MenuFlyout*>(&parent))
        if (auto item = std::dynamic_pointer_cast<MenuFlyoutItemBase>(child)) return menu->AppendItem(item);
    throw MarkupError(bc.source + ": '" + r.typeName + "' cannot hold '" +
                      std::string(child ? child->TypeName() : "null") + "'.");
}

// Sets the recipe's values, resources, text and content on the object.
void FillElement(const Recipe& r, const ObjectPtr& object, BuildContext& bc) {
    auto* target = dynamic_cast<DependencyObject*>(object.get());
    // The element's own resources serve the references of its values and of everything inside it.
    struct ScopeGuard {
        // Takes the scope off on leaving the function, by exception too, so siblings never see
        // this element's resources.
        BuildContext& bc;
        bool pushed = false;
        ~ScopeGuard() {
            if (pushed) bc.scopes.pop_back();
        }
    } guard{bc};
    try {
        if (r.resources)
            if (auto* fe = dynamic_cast<FrameworkElement*>(object.get())) {
                // Resources come before the values, because an attribute may refer to a resource
                // declared further down inside the same element.
                auto dict = BuildDictionary(*r.resources, bc);
                fe->Resources(dict);
                bc.scopes.push_back(dict);
                guard.pushed = true;
            }
        for (const auto& v : r.values) {
            if (!target) break;
            if (v.kind == Value::Kind::TemplateBinding) {
                bc.instance->Bindings.push_back(
                    TemplateInstance::Binding{target->SharedAs<DependencyObject>(), v.property, v.source});
                continue;
            }
            if (v.kind == Value::Kind::DataBinding) {
                auto* fe = dynamic_cast<FrameworkElement*>(target);
                if (!fe) throw MarkupError(bc.source + ": a " + r.typeName + " cannot be bound.");
                fe->SetBinding(*v.property, v.path);
                continue;
            }
            target->SetLayerValue(*v.property, DependencyObject::Layer::Local, Convert(v, bc));
        }
        // Comes after the attributes and writes to the same Local layer, so a text from the
        // resources replaces one given in the markup. With the uid Save, the property Content asks
        // for the entry Save.Content; properties the type lacks are passed over, and a name
        // without an entry leaves the markup's value.
        if (target && bc.texts && *bc.texts && !r.uid.empty()) {
            // "Uid.Property" entries of the resources set the element's text properties.
            static constexpr std::string_view textProperties[] = {
                "Text", "Content", "Title", "PrimaryButtonText", "SecondaryButtonText", "CloseButtonText"};
            for (auto name : textProperties)
                if (auto* dp = XamlTypeRegistry::FindProperty(r.typeName, name))
                    if (auto text = (*bc.texts)(r.uid + "." + std::string(name)))
                        target->SetLayerValue(*dp, DependencyObject::Layer::Local, dp->Operations().fromText(*text));
        }
        if (r.text)
            if (auto* text = dynamic_cast<TextBlock*>(object.get())) text->Text(*r.text);
    } catch (const MarkupError&) {
        // Already names its source, so it passes unchanged; other exceptions gain the source and
        // the type name.
        throw;
    } catch (const std::exception& e) {
        throw MarkupError(bc.source + ": " + r.typeName + ": " + e.what());
    }
    // Parts is how the template's visual states find their elements; outside a template a name is
    // set only as a property.
    if (bc.instance && !r.name.empty())
        if (auto e = std::dynamic_pointer_cast<UIElement>(object)) bc.instance->Parts[r.name] = e;
    // Children are built last, while the guard still holds this element's scope, so they can refer
    // to its resources.
    for (const auto& c : r.content) AddContent(*object, Build(c, bc), r, bc);
}

ObjectPtr BuildElement(const Recipe& r, BuildContext& bc) {
    ObjectPtr object = r.create();
    FillElement(r, object, bc);
    return object;
}

StylePtr BuildStyle(const Recipe& r, BuildContext& bc) {
    auto style = std::make_shared<Style>();
    style->TargetType = r.targetType;
    if (!r.basedOn.empty()) {
        style->BasedOn = std::dynamic_pointer_cast<Style>(Resolve(r.basedOn, bc));
        if (!style->BasedOn) throw MarkupError(bc.source + ": '" + r.basedOn + "' is not a style.");
    }
    for (const auto& v : r.setters) {
        Setter setter;
        setter.Property = v.property;
        try {
            if (v.kind == Value::Kind::ThemeResource) {
                // Only the key is stored, so the style fixes no value for either theme; other
                // kinds are converted once, here.
                setter.ThemeResourceKey = v.key;
            } else {
                setter.Value = Convert(v, bc);
            }
        } catch (const MarkupError&) {
            throw;
        } catch (const std::exception& e) {
            throw MarkupError(bc.source + ": setter of '" + v.property->Name() + "': " + e.what());
        }
        style->Setters.push_back(std::move(setter));
    }
    return style;
}

// Asks for a given theme instead of the current one. The platform's resources are left out because
// Resolve turns to them last anyway.
ObjectPtr LookupInScopes(const std::string& key, const BuildContext& bc, std::string_view theme) {
    for (auto it = bc.scopes.rbegin(); it != bc.scopes.rend(); ++it)
        if (auto found = (*it)->Lookup(key, theme)) return found;
    return ApplicationResources().Lookup(key, theme);
}

// Looks up the template's keys now and returns a template whose factory holds the found objects,
// the recipe and the source name, but none of the dictionaries. Holding those would form a cycle,
// as a dictionary owns its templates. A key not found is left out and reported only if applying
// the template cannot find it either.
ControlTemplatePtr BuildTemplate(const std::shared_ptr<const Recipe>& r, BuildContext& bc) {
    auto tmpl = std::make_shared<ControlTemplate>();
    tmpl->TargetType = r->targetType;
    auto statics = std::make_shared<TemplateStatics>();
    // Templates of the platform's own dictionary keep no objects; their keys are found through the
    // control's tree or PlatformResources when applied.
    if (!bc.platformResources) {
        for (const auto& scope : bc.scopes) statics->themed = statics->themed || HasThemes(*scope);
        for (const auto& key : r->referencedKeys) {
            if (auto light = LookupInScopes(key, bc, "Light")) statics->light[key] = light;
            if (statics->themed)
                if (auto dark = LookupInScopes(key, bc, "Dark")) statics->dark[key] = dark;
        }
    }
    // Builds a new tree for the given control at each call; the recipe and the kept objects are
    // shared between calls.
    tmpl->Factory = [r, statics, source = bc.source](Control& owner) {
        TemplateInstance instance;
        if (!r->root) return instance;
        BuildContext c;
        c.source = source;
        c.owner = &owner;
        c.instance = &instance;
        c.statics = statics;
        // Has to come before the states, since building the tree fills instance.Parts.
        instance.Root = std::dynamic_pointer_cast<UIElement>(Build(r->root, c));
        // The states' brushes are looked up now, as the template is applied.
        for (const auto& s : r->states) {
            auto part = instance.Parts.find(s.part);
            if (part == instance.Parts.end()) continue;
            instance.States[s.state].push_back(
                TemplateInstance::StateSetter{s.part, s.value.property, Convert(s.value, c), {}});
        }
        return instance;
    };
    return tmpl;
}

ObjectPtr Build(const RecipePtr& r, BuildContext& bc) {
    switch (r->kind) {
        case Recipe::Kind::Dictionary:
            return BuildDictionary(*r, bc);
        case Recipe::Kind::Style:
            return BuildStyle(*r, bc);
        case Recipe::Kind::Template:
            return BuildTemplate(r, bc);  // the template keeps its recipe
        case Recipe::Kind::Reference:
            return std::make_shared<ResourceReference>(r->key);
        case Recipe::Kind::Scalar:
            return r->scalar;
        case Recipe::Kind::Object:
            return BuildElement(*r, bc);
    }
    return nullptr;
}

// Themes and merged dictionaries are built at once, entries only when looked up. The new
// dictionary is on the scopes during this, so its nested dictionaries capture it as an outer scope
// and their entries can refer to its own.
ResourceDictionaryPtr BuildDictionary(const Recipe& r, BuildContext& bc) {
    auto dict = std::make_shared<ResourceDictionary>();
    if (!r.dictionarySource.empty()) {
        dict->Source = r.dictionarySource;
        dict->MergedDictionaries().push_back(XamlReader::LoadDictionary(r.dictionarySource));
    }
    bc.scopes.push_back(dict);
    for (const auto& [key, theme] : r.themes) dict->ThemeDictionaries()[key] = BuildDictionary(*theme, bc);
    for (const auto& merged : r.merged) dict->MergedDictionaries().push_back(BuildDictionary(*merged, bc));
    // Entries are made when first looked up, in the scopes of the dictionary (held weakly: the
    // dictionary holds the entries).
    struct Scope {
        std::vector<std::weak_ptr<const ResourceDictionary>> dictionaries;
        std::string source;
        bool platform;
    };
    // The snapshot includes this dictionary, so its entries can refer to one another whatever
    // their order in the markup. One copy serves all of them.
    auto scope =
        std::make_shared<const Scope>(Scope{{bc.scopes.begin(), bc.scopes.end()}, bc.source, bc.platformResources});
    for (const auto& [key, entry] : r.entries) {
        // Copies of the entry's recipe pointer and key go into the closure, as it may outlive the
        // recipe tree it came from.
        dict->InsertDeferred(key, [entry = entry, name = key, scope]() -> ObjectPtr {
            BuildContext c;
            c.source = scope->source;
            c.platformResources = scope->platform;
            // A scope whose dictionary is gone is skipped; the order, outermost first, is kept for
            // Resolve.
            for (const auto& s : scope->dictionaries)
                if (auto d = s.lock()) c.scopes.push_back(std::move(d));
            auto object = Build(entry, c);
            if (auto* style = dynamic_cast<Style*>(object.get())) style->Key = name;
            if (auto* tmpl = dynamic_cast<ControlTemplate*>(object.get())) tmpl->Key = name;
            return object;
        });
    }
    bc.scopes.pop_back();
    return dict;
}

// --- Kept parses ------------------------------------------------------------------------------------------

struct Compiled {
    RecipePtr root;
};

struct ParseCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Compiled>> assets;
};
ParseCache& Cache() {
    static ParseCache* c = new ParseCache();
    return *c;
}

// The parsed document ends with this function, which is possible because recipes hold their text
// in strings of their own.
std::shared_ptr<const Compiled> CompileText(std::string_view text, std::string_view source) {
    pugi::xml_document doc;
    auto result = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        throw MarkupError(std::string(source) + " is not valid markup: " + result.description() + " at byte " +
                          std::to_string(result.offset) + ".");
    return std::make_shared<Compiled>(Compiled{CompileRoot(doc, source)});
}

// Makes every deferred entry: the first load of an asset reports the faults of its resources at once.
void MaterializeAll(const ResourceDictionary& d) {
    d.Entries();
    for (const auto& [key, theme] : d.ThemeDictionaries()) MaterializeAll(*theme);
    for (const auto& m : d.MergedDictionaries()) MaterializeAll(*m);
}

// The cache key of an address: the address and the package folder it is read from.
std::string AssetKey(std::string_view uri) {
    // The folder is part of the key, so a change of VELMO_PACKAGE_DIR leads to a fresh read
    // instead of a recipe from the other folder.
    const char* dir = std::getenv("VELMO_PACKAGE_DIR");
    return std::string(uri) + '\n' + (dir ? dir : "");
}

// Layouts and dictionaries are cached apart, since CompileRoot accepts different roots for them.
// The flag first is true when this call compiled the file, which tells LoadDictionary to check
// every entry.
std::shared_ptr<const Compiled> CompiledAsset(std::string_view uri, bool& first, bool layout = false) {
    auto key = AssetKey(uri) + (layout ? "\nlayout" : "");
    auto& c = Cache();
    first = false;
    {
        // Held only for the lookup, so a slow read does not block other assets. Two threads may
        // then compile the same file; emplace keeps the first result and gives it to both.
        std::lock_guard lock(c.mutex);
        if (auto it = c.assets.find(key); it != c.assets.end()) return it->second;
    }
    auto path = XamlReader::PackageFilePath(uri);
    first = true;
    pugi::xml_document doc;
    auto result = doc.load_file(path.c_str());
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error)
        throw MarkupError("The file " + std::string(uri) + " was not found.");
    if (!result)
        throw MarkupError(std::string(uri) + " is not valid markup: " + result.description() + " at byte " +
                          std::to_string(result.offset) + ".");
    auto compiled = std::make_shared<Compiled>(Compiled{CompileRoot(doc, uri, layout)});
    std::lock_guard lock(c.mutex);
    return c.assets.emplace(key, std::move(compiled)).first->second;
}

ResourceDictionaryPtr Instantiate(const std::shared_ptr<const Compiled>& compiled, std::string_view source,
                                  bool platform) {
    // Starts with no scopes, so outside templates the references in an asset see its own
    // dictionaries, the application's resources and, unless it is the platform's own, the
    // platform's.
    BuildContext bc;
    bc.source = std::string(source);
    bc.platformResources = platform;
    return BuildDictionary(*compiled->root, bc);
}

}  // namespace

void XamlTypeRegistry::Register(XamlTypeInfo info) {
    auto& t = Types();
    std::lock_guard lock(t.mutex);
    auto name = info.Name;
    t.types[name] = std::move(info);
}

// Null means unknown. The pointer stays valid after the lock is released because rows are never
// removed.
const XamlTypeInfo* XamlTypeRegistry::Find(std::string_view name) {
    auto& t = Types();
    std::lock_guard lock(t.mutex);
    auto it = t.types.find(name);
    return it == t.types.end() ? nullptr : &it->second;
}

const DependencyProperty* XamlTypeRegistry::FindProperty(std::string_view typeName, std::string_view propertyName) {
    std::string type(typeName);
    for (int depth = 0; depth < 32 && !type.empty(); ++depth) {
        // The type itself is asked before its bases, so a property registered for a derived type
        // hides one of the same name above it. Find takes and releases the lock at each step.
        if (auto* dp = DependencyProperty::Find(type, propertyName)) return dp;
        const auto* info = Find(type);
        if (!info) return nullptr;
        type = info->BaseName;
    }
    return nullptr;
}

std::filesystem::path XamlReader::PackageFilePath(std::string_view uri) {
    constexpr std::string_view scheme = "ms-appx:///";
    if (!uri.starts_with(scheme)) throw MarkupError(std::string(uri) + " is not a package address (ms-appx:///...).");
    std::filesystem::path relative(std::string(uri.substr(scheme.size())));
    // Normalized first so that inner steps are worked out: a/../../b becomes ../b, which the check
    // below refuses, while a/../b is simply b.
    relative = relative.lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        throw MarkupError(std::string(uri) + " names no file of the package.");
    return WinRT::Package::DefaultFolder() / relative;
}

ResourceDictionaryPtr XamlReader::LoadDictionary(std::string_view uri) {
    bool first = false;
    auto dict = Instantiate(CompiledAsset(uri, first), uri, false);
    dict->Source = std::string(uri);
    if (first) {
        try {
            // Runs only when this call compiled the file. If an entry fails, the compiled asset is
            // dropped from the cache, so the next load compiles again and reports the fault again
            // instead of returning a dictionary with a broken entry.
            MaterializeAll(*dict);
        } catch (...) {
            auto& c = Cache();
            std::lock_guard lock(c.mutex);
            c.assets.erase(AssetKey(uri));
            throw;
        }
    }
    return dict;
}

ResourceDictionaryPtr XamlReader::ParseDictionary(std::string_view text, std::string_view sourceName,
                                                  bool platformOwn) {
    auto dict = Instantiate(CompileText(text, sourceName), sourceName, platformOwn);
    MaterializeAll(*dict);
    return dict;
}

void XamlReader::LoadComponent(FrameworkElement& component, std::string_view uri, const UidTexts& texts) {
    bool first = false;
    auto compiled = CompiledAsset(uri, first, true);
    const auto& root = *compiled->root;
    // The component must be of the root's type or derive from it: a class registered with base
    // Page can load a layout whose root is Page.
    if (!IsA(std::string(component.TypeName()), root.typeName))
        throw MarkupError(std::string(uri) + ": a " + std::string(component.TypeName()) + " cannot load a layout of " +
                          root.typeName + ".");
    BuildContext bc;
    bc.source = std::string(uri);
    bc.texts = &texts;
    // Fills the given component in place of a new root, so the root's factory is not called here.
    FillElement(root, component.SharedAs<Object>(), bc);
    // The tree is whole now: every binding finds its data context.
    RefreshDataBindings(component);
}

void XamlReader::ClearCacheForTesting() {
    auto& c = Cache();
    std::lock_guard lock(c.mutex);
    // Objects already built are not touched: templates and deferred entries hold their recipes by
    // shared pointer.
    c.assets.clear();
}

}  // namespace Velmo::Platform::Xaml
