#include "platform/xaml/Markup.h"

#include <pugixml.hpp>

#include <map>
#include <mutex>
#include <vector>

#include "platform/winrt/Application.h"
#include "platform/winrt/Package.h"
#include "platform/xaml/Controls.h"

namespace Velmo::Platform::Xaml {

namespace {

constexpr std::string_view PresentationNamespace = "http://schemas.microsoft.com/winfx/2006/xaml/presentation";
constexpr std::string_view XamlNamespace = "http://schemas.microsoft.com/winfx/2006/xaml";
constexpr std::string_view CompatibilityNamespace = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view DesignNamespace = "http://schemas.microsoft.com/expression/blend/2008";

// --- Types --------------------------------------------------------------------------------------------

struct TypeTable {
    std::mutex mutex;
    std::map<std::string, XamlTypeInfo, std::less<>> types;
};

template <class T>
std::function<ObjectPtr()> Maker() {
    return [] { return std::make_shared<T>(); };
}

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
    add("FlyoutPresenter", "Control");
    add("MenuFlyoutPresenter", "Control");
    add("FlyoutBase", "DependencyObject");
    add("Flyout", "FlyoutBase", Maker<Flyout>());
    add("MenuFlyout", "FlyoutBase", Maker<MenuFlyout>());
    add("MenuFlyoutItemBase", "Control");
    add("MenuFlyoutItem", "MenuFlyoutItemBase", Maker<MenuFlyoutItem>());
    add("AutomationProperties", "");
}

TypeTable& Types() {
    static TypeTable* t = [] {
        auto* table = new TypeTable();
        AddBuiltIns(*table);
        return table;
    }();
    return *t;
}

// --- Package files and kept parses ----------------------------------------------------------------------

struct ParseCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<pugi::xml_document>> documents;
};
ParseCache& Cache() {
    static ParseCache* c = new ParseCache();
    return *c;
}

std::shared_ptr<pugi::xml_document> ParseText(std::string_view text, std::string_view source) {
    auto doc = std::make_shared<pugi::xml_document>();
    auto result = doc->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        throw MarkupError(std::string(source) + " is not valid markup: " + result.description() + " at byte " +
                          std::to_string(result.offset) + ".");
    return doc;
}

std::shared_ptr<pugi::xml_document> DocumentOf(std::string_view uri) {
    auto path = XamlReader::PackageFilePath(uri);
    auto key = path.string();
    auto& c = Cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.documents.find(key); it != c.documents.end()) return it->second;
    }
    auto doc = std::make_shared<pugi::xml_document>();
    auto result = doc->load_file(path.c_str());
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error)
        throw MarkupError("The file " + std::string(uri) + " was not found.");
    if (!result)
        throw MarkupError(std::string(uri) + " is not valid markup: " + result.description() + " at byte " +
                          std::to_string(result.offset) + ".");
    std::lock_guard lock(c.mutex);
    return c.documents.emplace(key, std::move(doc)).first->second;
}

// --- Reading ------------------------------------------------------------------------------------------

struct PendingStateSetter {
    std::string state, part, property, value;
};

// What a template's resource references found in the dictionaries it was read from, per theme: kept as
// the objects themselves (not the dictionaries, which hold the template).
struct TemplateStatics {
    std::map<std::string, ObjectPtr> light, dark;
};

struct ReadContext {
    std::string source;
    std::shared_ptr<const TemplateStatics> statics;  // instantiating a template
    std::vector<const ResourceDictionary*> scopes;   // dictionaries being read, innermost last
    bool platformResources = false;                  // reading the platform's own dictionary
    Control* owner = nullptr;                        // instantiating a template for this control
    TemplateInstance* instance = nullptr;
    std::string templateTarget;
    std::vector<PendingStateSetter> states;
    std::shared_ptr<pugi::xml_document> document;
};

std::string_view Prefix(std::string_view qualified) {
    auto colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}
std::string_view Local(std::string_view qualified) {
    auto colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string NamespaceOf(pugi::xml_node node, std::string_view prefix) {
    std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (auto n = node; n; n = n.parent())
        if (auto a = n.attribute(attr.c_str())) return a.value();
    return prefix.empty() ? std::string(PresentationNamespace) : std::string();
}

// The registry name of a qualified name: built-in types by short name, "x:Double", "using:" types by
// namespace and name.
std::string TypeNameOf(pugi::xml_node context, std::string_view qualified, const ReadContext& ctx) {
    auto prefix = Prefix(qualified);
    auto local = Local(qualified);
    auto ns = NamespaceOf(context, prefix);
    if (ns == PresentationNamespace) return std::string(local);
    if (ns == XamlNamespace) return "x:" + std::string(local);
    if (ns.starts_with("using:")) return ns.substr(6) + "." + std::string(local);
    throw MarkupError(ctx.source + ": the element or type '" + std::string(qualified) +
                      "' is in a namespace the reader does not know.");
}

struct Extension {
    std::string name, argument;
};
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

// Inside a template: a theme resource is looked up from the control first (its own resources and its
// ancestors' override the dictionary's), a static resource in the template's dictionary first.
ObjectPtr Resolve(const std::string& key, const ReadContext& ctx, bool isStatic = true) {
    if (ctx.owner) {
        const auto* kept =
            ctx.statics ? (WinRT::Application::RequestedTheme() == WinRT::ApplicationTheme::Dark ? &ctx.statics->dark
                                                                                                 : &ctx.statics->light)
                        : nullptr;
        auto fromTemplate = [&]() -> ObjectPtr {
            if (!kept) return nullptr;
            auto it = kept->find(key);
            return it == kept->end() ? nullptr : it->second;
        };
        if (isStatic)
            if (auto found = fromTemplate()) return found;
        if (auto found = ctx.owner->FindResourceInTree(key)) return found;
        if (auto found = fromTemplate()) return found;
        if (auto found = PlatformResources().Lookup(key)) return found;
    } else {
        for (auto it = ctx.scopes.rbegin(); it != ctx.scopes.rend(); ++it)
            if (auto found = (*it)->Lookup(key)) return found;
        if (auto found = ApplicationResources().Lookup(key)) return found;
        if (!ctx.platformResources)
            if (auto found = PlatformResources().Lookup(key)) return found;
    }
    throw MarkupError(ctx.source + ": the resource '" + key + "' was not found.");
}

ObjectPtr ReadObject(pugi::xml_node node, ReadContext& ctx);
ResourceDictionaryPtr ReadDictionary(pugi::xml_node node, ReadContext& ctx);

// "{Binding Path, Source={StaticResource Key}}": the value of the source's property, taken once when the
// markup is read (a template: each time it is applied).
std::any OneTimeBinding(const DependencyProperty& dp, std::string_view argument, ReadContext& ctx) {
    auto comma = argument.find(',');
    auto path = argument.substr(0, comma);
    while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
    auto rest = comma == std::string_view::npos ? std::string_view() : argument.substr(comma + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    auto source = rest.starts_with("Source=") ? ParseExtension(rest.substr(7)) : std::nullopt;
    if (path.empty() || !source || source->name != "StaticResource")
        throw MarkupError(ctx.source + ": a binding needs a path and a Source={StaticResource Key}.");
    auto object = std::dynamic_pointer_cast<DependencyObject>(Resolve(source->argument, ctx));
    if (!object) throw MarkupError(ctx.source + ": the binding source '" + source->argument + "' has no properties.");
    const DependencyProperty* from = XamlTypeRegistry::FindProperty(object->TypeName(), path);
    if (!from)
        throw MarkupError(ctx.source + ": '" + std::string(object->TypeName()) + "' has no property '" +
                          std::string(path) + "'.");
    const std::any& value = object->GetEffectiveValue(*from);
    // The value converts through its JSON-free form: the same type, or a number for a number.
    if (value.type() == dp.DefaultValue().type()) return value;
    throw MarkupError(ctx.source + ": the binding's value does not fit '" + dp.Name() + "'.");
}

std::any ConvertValue(const DependencyProperty& dp, std::string_view text, ReadContext& ctx) {
    if (auto ext = ParseExtension(text)) {
        if (ext->name == "StaticResource" || ext->name == "ThemeResource")
            return dp.Operations().fromObject(Resolve(ext->argument, ctx, ext->name == "StaticResource"));
        if (ext->name == "x:Null") return dp.Operations().fromObject(nullptr);
        if (ext->name == "Binding") return OneTimeBinding(dp, ext->argument, ctx);
        throw MarkupError(ctx.source + ": the markup extension '" + ext->name + "' is not supported here.");
    }
    return dp.Operations().fromText(text);
}

const DependencyProperty& PropertyOf(std::string_view typeName, std::string_view name, const ReadContext& ctx) {
    if (auto dot = name.find('.'); dot != std::string_view::npos) {
        if (auto* dp = DependencyProperty::Find(name.substr(0, dot), name.substr(dot + 1))) return *dp;
    } else if (auto* dp = XamlTypeRegistry::FindProperty(typeName, name)) {
        return *dp;
    }
    throw MarkupError(ctx.source + ": '" + std::string(typeName) + "' has no property '" + std::string(name) + "'.");
}

void SetAttribute(DependencyObject& target, pugi::xml_node node, pugi::xml_attribute attr, ReadContext& ctx) {
    std::string_view name = attr.name();
    std::string_view value = attr.value();
    if (name == "xmlns" || name.starts_with("xmlns:") || name == "x:Key" || name == "x:Uid") return;
    auto prefix = Prefix(name);
    if (!prefix.empty()) {
        auto ns = NamespaceOf(node, prefix);
        if (ns == CompatibilityNamespace || ns == DesignNamespace) return;
    }
    if (name == "x:Name") name = "Name";
    auto typeName = target.TypeName();
    std::string registered = std::string(typeName);
    if (!XamlTypeRegistry::Find(registered)) registered = TypeNameOf(node, node.name(), ctx);
    const auto& dp = PropertyOf(registered, name, ctx);
    if (auto ext = ParseExtension(value); ext && ext->name == "TemplateBinding") {
        if (!ctx.instance) throw MarkupError(ctx.source + ": a template binding outside a template.");
        const auto& source = PropertyOf(ctx.templateTarget, ext->argument, ctx);
        ctx.instance->Bindings.push_back(TemplateInstance::Binding{target.SharedAs<DependencyObject>(), &dp, &source});
        return;
    }
    target.SetLayerValue(dp, DependencyObject::Layer::Local, ConvertValue(dp, value, ctx));
    if (ctx.instance && &dp == &FrameworkElement::NameProperty)
        if (auto e = target.SharedAs<UIElement>()) ctx.instance->Parts[std::string(value)] = e;
}

void ReadVisualStates(pugi::xml_node groups, ReadContext& ctx) {
    for (auto group : groups.children()) {
        if (Local(group.name()) != "VisualStateGroup")
            throw MarkupError(ctx.source + ": unknown element '" + std::string(group.name()) + "'.");
        for (auto state : group.children()) {
            if (Local(state.name()) != "VisualState")
                throw MarkupError(ctx.source + ": unknown element '" + std::string(state.name()) + "'.");
            std::string stateName = state.attribute("x:Name").value();
            for (auto setters : state.children()) {
                if (std::string_view(setters.name()) != "VisualState.Setters")
                    throw MarkupError(ctx.source + ": unknown element '" + std::string(setters.name()) + "'.");
                for (auto s : setters.children()) {
                    std::string_view target = s.attribute("Target").value();
                    auto dot = target.find('.');
                    if (Local(s.name()) != "Setter" || dot == std::string_view::npos)
                        throw MarkupError(ctx.source + ": a visual state setter needs a Target \"Part.Property\".");
                    ctx.states.push_back({stateName, std::string(target.substr(0, dot)),
                                          std::string(target.substr(dot + 1)), s.attribute("Value").value()});
                }
            }
        }
    }
}

void AddContent(Object& parent, const ObjectPtr& child, pugi::xml_node node, ReadContext& ctx) {
    auto element = std::dynamic_pointer_cast<UIElement>(child);
    if (auto* panel = dynamic_cast<Panel*>(&parent); panel && element) return panel->AppendChild(element);
    if (auto* border = dynamic_cast<Border*>(&parent); border && element) return border->Child(element);
    if (auto* cc = dynamic_cast<ContentControl*>(&parent)) return cc->Content(child);
    if (auto* flyout = dynamic_cast<Flyout*>(&parent); flyout && element) return flyout->Content(element);
    if (auto* menu = dynamic_cast<MenuFlyout*>(&parent))
        if (auto item = std::dynamic_pointer_cast<MenuFlyoutItemBase>(child)) return menu->AppendItem(item);
    throw MarkupError(ctx.source + ": '" + std::string(node.name()) + "' cannot hold '" +
                      std::string(child ? child->TypeName() : "null") + "'.");
}

ObjectPtr ReadScalar(std::string_view type, pugi::xml_node node, ReadContext& ctx) {
    std::string text = node.child_value();
    try {
        if (type == "x:Double") return Box(ParseMarkupDouble(text), "Double");
        if (type == "x:String") return BoxString(text);
        if (type == "x:Boolean") return Box(ValueTraits<bool>::FromText(text), "Boolean");
        if (type == "x:Int32") return Box(ValueTraits<std::int32_t>::FromText(text), "Int32");
        if (type == "Thickness") return Box(Thickness::Parse(text), "Thickness");
        if (type == "CornerRadius") return Box(CornerRadius::Parse(text), "CornerRadius");
        if (type == "Color") return Box(Color::Parse(text), "Color");
        if (type == "FontFamily") return Box(FontFamily{text}, "FontFamily");
    } catch (const std::invalid_argument& e) {
        throw MarkupError(ctx.source + ": " + e.what());
    }
    return nullptr;
}

StylePtr ReadStyle(pugi::xml_node node, ReadContext& ctx);
ControlTemplatePtr ReadTemplate(pugi::xml_node node, ReadContext& ctx);

ObjectPtr ReadObject(pugi::xml_node node, ReadContext& ctx) {
    std::string type = TypeNameOf(node, node.name(), ctx);
    if (type == "ResourceDictionary") return ReadDictionary(node, ctx);
    if (type == "Style") return ReadStyle(node, ctx);
    if (type == "ControlTemplate") return ReadTemplate(node, ctx);
    if (type == "StaticResource") return std::make_shared<ResourceReference>(node.attribute("ResourceKey").value());
    if (auto scalar = ReadScalar(type, node, ctx)) return scalar;
    const auto* info = XamlTypeRegistry::Find(type);
    if (!info || !info->Create) throw MarkupError(ctx.source + ": unknown element '" + std::string(node.name()) + "'.");
    ObjectPtr object = info->Create();
    auto* target = dynamic_cast<DependencyObject*>(object.get());
    if (target) {
        try {
            for (auto attr : node.attributes()) SetAttribute(*target, node, attr, ctx);
        } catch (const MarkupError&) {
            throw;
        } catch (const std::exception& e) {
            throw MarkupError(ctx.source + ": " + std::string(node.name()) + ": " + e.what());
        }
    }
    for (auto child : node.children()) {
        if (child.type() == pugi::node_pcdata) {
            if (auto* text = dynamic_cast<TextBlock*>(object.get())) {
                text->Text(child.value());
                continue;
            }
            throw MarkupError(ctx.source + ": '" + std::string(node.name()) + "' takes no text.");
        }
        if (child.type() != pugi::node_element) continue;
        std::string_view childName = child.name();
        if (auto dot = childName.find('.'); dot != std::string_view::npos) {
            auto property = childName.substr(dot + 1);
            if (childName == "VisualStateManager.VisualStateGroups") {
                if (!ctx.owner) throw MarkupError(ctx.source + ": visual states outside a template.");
                ReadVisualStates(child, ctx);
            } else if (property == "Resources") {
                auto* fe = dynamic_cast<FrameworkElement*>(object.get());
                auto inner = child.first_child();
                if (!fe || !inner) throw MarkupError(ctx.source + ": misplaced '" + std::string(childName) + "'.");
                fe->Resources(ReadDictionary(inner, ctx));
            } else {
                if (!target) throw MarkupError(ctx.source + ": misplaced '" + std::string(childName) + "'.");
                const auto& dp = PropertyOf(type, property, ctx);
                auto inner = child.first_child();
                auto value = inner.type() == pugi::node_element ? ReadObject(inner, ctx) : BoxString(inner.value());
                target->SetLayerValue(dp, DependencyObject::Layer::Local, dp.Operations().fromObject(value));
            }
            continue;
        }
        AddContent(*object, ReadObject(child, ctx), node, ctx);
    }
    return object;
}

std::string KeyOf(pugi::xml_node node, const ObjectPtr& object) {
    if (auto key = node.attribute("x:Key")) return key.value();
    if (auto* style = dynamic_cast<const Style*>(object.get())) return style->TargetType;
    if (auto name = node.attribute("x:Name")) return name.value();
    return {};
}

ResourceDictionaryPtr ReadDictionary(pugi::xml_node node, ReadContext& ctx) {
    auto dict = std::make_shared<ResourceDictionary>();
    if (auto source = node.attribute("Source")) {
        dict->Source = source.value();
        dict->MergedDictionaries().push_back(XamlReader::LoadDictionary(source.value()));
    }
    ctx.scopes.push_back(dict.get());
    for (auto child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        std::string_view name = child.name();
        if (name == "ResourceDictionary.ThemeDictionaries") {
            for (auto theme : child.children()) {
                std::string key = theme.attribute("x:Key").value();
                if (key.empty()) throw MarkupError(ctx.source + ": a theme dictionary needs a key.");
                dict->ThemeDictionaries()[key] = ReadDictionary(theme, ctx);
            }
        } else if (name == "ResourceDictionary.MergedDictionaries") {
            for (auto merged : child.children()) dict->MergedDictionaries().push_back(ReadDictionary(merged, ctx));
        } else {
            auto object = ReadObject(child, ctx);
            auto key = KeyOf(child, object);
            if (key.empty()) throw MarkupError(ctx.source + ": a resource '" + std::string(name) + "' has no key.");
            if (auto* style = dynamic_cast<Style*>(object.get())) style->Key = key;
            if (auto* tmpl = dynamic_cast<ControlTemplate*>(object.get())) tmpl->Key = key;
            dict->Insert(std::move(key), std::move(object));
        }
    }
    ctx.scopes.pop_back();
    return dict;
}

void ReadSetter(Style& style, pugi::xml_node node, ReadContext& ctx) {
    if (Local(node.name()) != "Setter")
        throw MarkupError(ctx.source + ": unknown element '" + std::string(node.name()) + "' in a style.");
    Setter setter;
    setter.Property = &PropertyOf(style.TargetType, node.attribute("Property").value(), ctx);
    try {
        if (auto value = node.attribute("Value")) {
            std::string_view text = value.value();
            auto ext = ParseExtension(text);
            if (ext && ext->name == "ThemeResource") {
                setter.ThemeResourceKey = ext->argument;
            } else {
                setter.Value = ConvertValue(*setter.Property, text, ctx);
            }
        } else if (auto holder = node.child("Setter.Value")) {
            auto inner = holder.first_child();
            auto object = inner.type() == pugi::node_element ? ReadObject(inner, ctx) : BoxString(inner.value());
            setter.Value = setter.Property->Operations().fromObject(object);
        }
    } catch (const MarkupError&) {
        throw;
    } catch (const std::exception& e) {
        throw MarkupError(ctx.source + ": setter of '" + setter.Property->Name() + "': " + e.what());
    }
    style.Setters.push_back(std::move(setter));
}

StylePtr ReadStyle(pugi::xml_node node, ReadContext& ctx) {
    auto style = std::make_shared<Style>();
    style->TargetType = TypeNameOf(node, node.attribute("TargetType").value(), ctx);
    if (!XamlTypeRegistry::Find(style->TargetType))
        throw MarkupError(ctx.source + ": unknown target type '" + style->TargetType + "'.");
    if (auto basedOn = node.attribute("BasedOn")) {
        auto ext = ParseExtension(basedOn.value());
        if (!ext || ext->name != "StaticResource") throw MarkupError(ctx.source + ": BasedOn needs a StaticResource.");
        style->BasedOn = std::dynamic_pointer_cast<Style>(Resolve(ext->argument, ctx));
        if (!style->BasedOn) throw MarkupError(ctx.source + ": '" + ext->argument + "' is not a style.");
    }
    for (auto child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        if (std::string_view(child.name()) == "Style.Setters") {
            for (auto s : child.children()) ReadSetter(*style, s, ctx);
        } else {
            ReadSetter(*style, child, ctx);
        }
    }
    return style;
}

ObjectPtr LookupInScopes(const std::string& key, const ReadContext& ctx, std::string_view theme) {
    for (auto it = ctx.scopes.rbegin(); it != ctx.scopes.rend(); ++it)
        if (auto found = (*it)->Lookup(key, theme)) return found;
    return ApplicationResources().Lookup(key, theme);
}

void PreResolve(pugi::xml_node node, const ReadContext& ctx, TemplateStatics& statics) {
    // Every resource reference of an attribute, nested ones (a binding's source) included.
    auto take = [&](std::string_view text) {
        for (std::string_view marker : {"{StaticResource ", "{ThemeResource "}) {
            for (auto at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
                auto start = at + marker.size();
                auto end = text.find('}', start);
                if (end == std::string_view::npos) break;
                auto key = text.substr(start, end - start);
                while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
                std::string k(key);
                if (auto light = LookupInScopes(k, ctx, "Light")) statics.light[k] = light;
                if (auto dark = LookupInScopes(k, ctx, "Dark")) statics.dark[k] = dark;
            }
        }
    };
    for (auto attr : node.attributes()) take(attr.value());
    for (auto child : node.children())
        if (child.type() == pugi::node_element) PreResolve(child, ctx, statics);
}

ControlTemplatePtr ReadTemplate(pugi::xml_node node, ReadContext& ctx) {
    auto tmpl = std::make_shared<ControlTemplate>();
    tmpl->TargetType = TypeNameOf(node, node.attribute("TargetType").value(), ctx);
    if (!XamlTypeRegistry::Find(tmpl->TargetType))
        throw MarkupError(ctx.source + ": unknown target type '" + tmpl->TargetType + "'.");
    pugi::xml_node root;
    for (auto child : node.children())
        if (child.type() == pugi::node_element) {
            if (root) throw MarkupError(ctx.source + ": a template has one root element.");
            root = child;
        }
    auto statics = std::make_shared<TemplateStatics>();
    if (root && !ctx.platformResources) PreResolve(root, ctx, *statics);
    tmpl->Factory = [doc = ctx.document, root, source = ctx.source, target = tmpl->TargetType,
                     statics](Control& owner) {
        TemplateInstance instance;
        if (!root) return instance;
        ReadContext c;
        c.source = source;
        c.statics = statics;
        c.document = doc;
        c.owner = &owner;
        c.instance = &instance;
        c.templateTarget = target;
        instance.Root = std::dynamic_pointer_cast<UIElement>(ReadObject(root, c));
        if (!instance.Root) throw MarkupError(source + ": a template's root must be an element.");
        for (const auto& s : c.states) {
            auto part = instance.Parts.find(s.part);
            if (part == instance.Parts.end())
                throw MarkupError(source + ": a visual state names no part '" + s.part + "'.");
            const auto& dp = PropertyOf(part->second->TypeName(), s.property, c);
            // The states' brushes are looked up now, as the template is applied.
            instance.States[s.state].push_back(
                TemplateInstance::StateSetter{s.part, &dp, ConvertValue(dp, s.value, c), {}});
        }
        return instance;
    };
    return tmpl;
}

ResourceDictionaryPtr ReadRoot(const std::shared_ptr<pugi::xml_document>& doc, std::string_view source, bool platform) {
    ReadContext ctx;
    ctx.source = std::string(source);
    ctx.document = doc;
    ctx.platformResources = platform;
    auto root = doc->document_element();
    if (TypeNameOf(root, root.name(), ctx) != "ResourceDictionary")
        throw MarkupError(ctx.source + ": the root element is not a ResourceDictionary.");
    return ReadDictionary(root, ctx);
}

}  // namespace

void XamlTypeRegistry::Register(XamlTypeInfo info) {
    auto& t = Types();
    std::lock_guard lock(t.mutex);
    auto name = info.Name;
    t.types[name] = std::move(info);
}

const XamlTypeInfo* XamlTypeRegistry::Find(std::string_view name) {
    auto& t = Types();
    std::lock_guard lock(t.mutex);
    auto it = t.types.find(name);
    return it == t.types.end() ? nullptr : &it->second;
}

const DependencyProperty* XamlTypeRegistry::FindProperty(std::string_view typeName, std::string_view propertyName) {
    std::string type(typeName);
    for (int depth = 0; depth < 32 && !type.empty(); ++depth) {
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
    relative = relative.lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        throw MarkupError(std::string(uri) + " names no file of the package.");
    return WinRT::Package::DefaultFolder() / relative;
}

ResourceDictionaryPtr XamlReader::LoadDictionary(std::string_view uri) {
    auto dict = ReadRoot(DocumentOf(uri), uri, false);
    dict->Source = std::string(uri);
    return dict;
}

ResourceDictionaryPtr XamlReader::ParseDictionary(std::string_view text, std::string_view sourceName,
                                                  bool platformOwn) {
    return ReadRoot(ParseText(text, sourceName), sourceName, platformOwn);
}

void XamlReader::ClearCache() {
    auto& c = Cache();
    std::lock_guard lock(c.mutex);
    c.documents.clear();
}

}  // namespace Velmo::Platform::Xaml
