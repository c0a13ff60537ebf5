/*
 * Turns a live element tree into nested JSON and searches the same tree for one object.
 * DescribeElement writes a node and recurses through templates, content, children, icons and
 * flyouts, handing anything that is not an element to DescribeValueObject. FindByRef and
 * FindByName share Walk, which visits objects depth first until a visitor accepts one. The refs
 * written into the JSON are the values FindByRef compares, so a reader can go from a description
 * back to the object.
 */
#include "platform/xaml/TreeDescription.h"

#include "platform/xaml/Controls.h"
#include "platform/xaml/Dialogs.h"
#include "platform/xaml/NavigationView.h"
#include "platform/xaml/Transforms.h"

namespace Velmo::Platform::Xaml {

// Tries one type after another and returns at the first match, so a derived type must be tested
// before its base. Null becomes JSON null, and a boxed text, number or bool becomes the bare JSON
// value.
Json DescribeValueObject(const ObjectPtr& object) {
    if (!object) return nullptr;
    if (auto* text = UnboxString(object)) return *text;
    if (auto* d = dynamic_cast<const Boxed<double>*>(object.get())) return d->Value();
    if (auto* b = dynamic_cast<const Boxed<bool>*>(object.get())) return b->Value();
    if (auto* i = dynamic_cast<const Boxed<std::int32_t>*>(object.get())) return i->Value();
    if (auto* brush = dynamic_cast<const SolidColorBrush*>(object.get())) {
        // A fully opaque brush is just its colour string; at opacity 0.5, for example, it becomes
        // an object with both values. Readers must accept either form.
        if (brush->Opacity() == 1.0) return brush->Color().ToString();
        return Json{{"color", brush->Color().ToString()}, {"opacity", brush->Opacity()}};
    }
    if (auto* acrylic = dynamic_cast<const AcrylicBrush*>(object.get()))
        return Json{{"type", "AcrylicBrush"},
                    {"ref", acrylic->Ref()},
                    {"backgroundSource", EnumName(acrylic->BackgroundSource())},
                    {"tintColor", acrylic->TintColor().ToString()},
                    {"fallbackColor", acrylic->FallbackColor().ToString()},
                    {"tintOpacity", acrylic->TintOpacity()}};
    if (auto* style = dynamic_cast<const Style*>(object.get()))
        return Json{{"type", "Style"}, {"key", style->Key}, {"targetType", style->TargetType}};
    if (auto* tmpl = dynamic_cast<const ControlTemplate*>(object.get()))
        return Json{{"type", "ControlTemplate"}, {"key", tmpl->Key}, {"targetType", tmpl->TargetType}};
    // Must come before the general Transform case, which would otherwise catch a scale and show it
    // as a matrix.
    if (auto* scale = dynamic_cast<const ScaleTransform*>(object.get()))
        return Json{{"type", "ScaleTransform"}, {"scaleX", scale->ScaleX()}, {"scaleY", scale->ScaleY()}};
    if (auto* transform = dynamic_cast<const Transform*>(object.get())) return DescribeTransform(*transform);
    if (auto* geometry = dynamic_cast<const Geometry*>(object.get())) {
        Json g{{"type", "PathGeometry"}, {"ref", geometry->Ref()}, {"data", geometry->Data()}};
        // Goes back through this function, so a scale on the geometry appears as scaleX and scaleY
        // and other transforms as a matrix.
        if (auto t = geometry->Transform()) g["transform"] = DescribeValueObject(t);
        return g;
    }
    if (auto* bitmap = dynamic_cast<const BitmapImage*>(object.get()))
        return Json{{"type", "BitmapImage"}, {"ref", bitmap->Ref()}, {"uriSource", bitmap->UriSource().AbsoluteUri()}};
    if (auto* svg = dynamic_cast<const SvgImageSource*>(object.get())) {
        Json j{{"type", "SvgImageSource"}, {"ref", svg->Ref()}};
        // Both keys are written even without a value, as null. The explicit Json on each side
        // gives the conditional a single type.
        j["uriSource"] = svg->UriSource() ? Json(svg->UriSource()->AbsoluteUri()) : Json(nullptr);
        j["status"] = svg->LoadStatus() ? Json(EnumName(*svg->LoadStatus())) : Json(nullptr);
        return j;
    }
    if (auto* dict = dynamic_cast<const ResourceDictionary*>(object.get())) {
        Json keys = Json::array();
        // Only the keys are shown, yet Entries still makes every deferred value of the dictionary.
        for (const auto& [k, v] : dict->Entries()) keys.push_back(k);
        return Json{{"type", "ResourceDictionary"}, {"keys", keys}};
    }
    // The reference is shown as it stands, with the key it names, and is not resolved.
    if (auto* ref = dynamic_cast<const ResourceReference*>(object.get()))
        return Json{{"type", "StaticResource"}, {"key", ref->Key}};
    if (auto* rect = dynamic_cast<const Rectangle*>(object.get()))
        return Json{{"type", "Rectangle"}, {"ref", rect->Ref()}, {"width", rect->Width()}};
    // Fallback for types without a form of their own: the type name, and the ref to find the
    // object by.
    return Json{{"type", object->TypeName()}, {"ref", object->Ref()}};
}

namespace {

// Collects the values set on the object, each converted by its own property's toJson. Structural
// properties are left out, and so is the name, which DescribeElement writes as a separate key.
Json Props(const DependencyObject& o) {
    Json props = Json::object();
    for (const auto& [dp, value] : o.SetValues()) {
        if (dp->IsStructural() || dp == &FrameworkElement::NameProperty) continue;
        props[dp->DisplayName()] = dp->Operations().toJson(value);
    }
    return props;
}

// Content may be an element or a plain value such as a boxed text; an element gets a full node,
// anything else the short value form.
Json DescribeContent(const ObjectPtr& content, const TreeOptions& options) {
    if (auto e = std::dynamic_pointer_cast<UIElement>(content)) return DescribeElement(*e, options);
    return DescribeValueObject(content);
}

Json DescribeFlyout(FlyoutBase& flyout, const TreeOptions& options) {
    Json node{
        {"type", flyout.TypeName()}, {"ref", flyout.Ref()}, {"props", Props(flyout)}, {"isOpen", flyout.IsOpen()}};
    if (auto through = flyout.OverlayInputPassThroughElement()) node["overlayInputPassThroughElement"] = through->Ref();
    // The target is reported only while the flyout is open, whereas content and items are
    // described in either state.
    if (auto target = flyout.Target(); target && flyout.IsOpen()) node["target"] = target->Ref();
    if (auto* f = dynamic_cast<Flyout*>(&flyout)) {
        if (auto c = f->Content()) node["content"] = DescribeElement(*c, options);
    } else if (auto* m = dynamic_cast<MenuFlyout*>(&flyout)) {
        Json items = Json::array();
        for (const auto& item : m->Items()) items.push_back(DescribeElement(*item, options));
        node["items"] = items;
    }
    return node;
}

// A grid's row heights and column widths, when it has definitions.
void DescribeDefinitions(const Grid& grid, Json& node) {
    if (!grid.RowDefinitions().empty()) {
        Json rows = Json::array();
        for (const auto& r : grid.RowDefinitions()) rows.push_back(r.Height.ToString());
        node["rowDefinitions"] = rows;
    }
    if (!grid.ColumnDefinitions().empty()) {
        Json columns = Json::array();
        for (const auto& c : grid.ColumnDefinitions()) columns.push_back(c.Width.ToString());
        node["columnDefinitions"] = columns;
    }
}

// A button's own flyout wins over an attached one. A button without its own still falls through to
// the attached flyout. DescribeElement and Walk both use this, so they agree on which flyout
// belongs to an element.
FlyoutBasePtr FlyoutOf(UIElement& e) {
    if (auto* b = dynamic_cast<Button*>(&e))
        if (auto f = b->Flyout()) return f;
    if (auto* fe = dynamic_cast<FrameworkElement*>(&e)) return FlyoutBase::GetAttachedFlyout(*fe);
    return nullptr;
}

// Only these three types are asked for an icon; a new element type with an icon needs a line here
// to show it in the description.
IconElementPtr IconOf(UIElement& e) {
    if (auto* a = dynamic_cast<AppBarButton*>(&e)) return a->Icon();
    if (auto* m = dynamic_cast<MenuFlyoutItem*>(&e)) return m->Icon();
    if (auto* n = dynamic_cast<NavigationViewItem*>(&e)) return n->Icon();
    return nullptr;
}

}  // namespace

Json DescribeElement(UIElement& element, const TreeOptions& options) {
    Json node{{"type", element.TypeName()}, {"ref", element.Ref()}};
    auto* fe = dynamic_cast<FrameworkElement*>(&element);
    if (fe && !fe->Name().empty()) node["name"] = fe->Name();
    node["props"] = Props(element);
    // Reading the entries makes deferred resources now, so describing an element can run their
    // factories. A missing or empty dictionary writes no key.
    if (fe && fe->ResourcesPtr() && !fe->ResourcesPtr()->Entries().empty()) {
        Json resources = Json::object();
        for (const auto& [key, value] : fe->ResourcesPtr()->Entries()) resources[key] = DescribeValueObject(value);
        node["resources"] = resources;
    }
    if (auto* control = dynamic_cast<Control*>(&element)) {
        node["visualState"] = control->VisualState();
        // The template is a subtree of its own beside the content, so a control can show both.
        if (const auto& root = control->TemplateRoot()) node["template"] = DescribeElement(*root, options);
    }
    // Stands outside the chain below, so menu items and footer do not keep the element from also
    // getting its content or children there.
    if (auto* nav = dynamic_cast<NavigationView*>(&element)) {
        Json items = Json::array();
        for (const auto& item : nav->MenuItems()) items.push_back(DescribeContent(item, options));
        node["menuItems"] = items;
        if (auto footer = nav->PaneFooter()) node["paneFooter"] = DescribeElement(*footer, options);
    }
    // Only the first matching branch runs, so a node gets either content or children. A content
    // control without content writes no key, while the list branches write an empty array.
    if (auto* cc = dynamic_cast<ContentControl*>(&element)) {
        if (auto content = cc->Content()) node["content"] = DescribeContent(content, options);
    } else if (auto* user = dynamic_cast<UserControl*>(&element)) {
        if (auto child = user->Content()) node["content"] = DescribeElement(*child, options);
    } else if (auto* border = dynamic_cast<Border*>(&element)) {
        if (auto child = border->Child()) node["content"] = DescribeElement(*child, options);
    } else if (auto* panel = dynamic_cast<Panel*>(&element)) {
        if (auto* grid = dynamic_cast<Grid*>(panel)) DescribeDefinitions(*grid, node);
        Json children = Json::array();
        for (const auto& c : panel->Children()) children.push_back(DescribeElement(*c, options));
        node["children"] = children;
    } else if (auto* items = dynamic_cast<ItemsControl*>(&element)) {
        Json children = Json::array();
        // Items can be plain values as well as elements, unlike a panel's children, so they go
        // through DescribeContent.
        for (const auto& item : items->Items()) children.push_back(DescribeContent(item, options));
        node["children"] = children;
    } else if (auto* presenter = dynamic_cast<FlyoutPresenter*>(&element)) {
        Json children = Json::array();
        for (const auto& c : presenter->Children) children.push_back(DescribeElement(*c, options));
        node["children"] = children;
    }
    if (auto* text = dynamic_cast<TextBlock*>(&element); text && !text->Inlines().empty()) {
        Json inlines = Json::array();
        // Runs carry only their type and set values, with no ref, and Decorate is not called for
        // them.
        for (const auto& run : text->Inlines()) inlines.push_back(Json{{"type", "Run"}, {"props", Props(*run)}});
        node["inlines"] = inlines;
    }
    if (auto icon = IconOf(element)) node["icon"] = DescribeElement(*icon, options);
    if (auto flyout = FlyoutOf(element)) node["flyout"] = DescribeFlyout(*flyout, options);
    // Called last, so the callback sees the finished node and may add to or replace its keys.
    // Nested elements were decorated during the recursion, so the root comes last of all.
    if (options.Decorate) options.Decorate(element, node);
    return node;
}

namespace {
// Visits every element and flyout of the subtree; stops when the visitor returns true.
bool Walk(UIElement& e, const std::function<bool(const ObjectPtr&)>& visit, int depth = 0) {
    // Bounds the recursion. The root has depth 0, so elements down to depth 256 are visited and
    // deeper ones are not found. Returning false lets the search go on with the siblings.
    if (depth > 256) return false;
    // The element is visited before its descendants, so the outermost match wins. Passing a shared
    // pointer lets a visitor keep the object it accepts.
    if (visit(e.SharedAs<Object>())) return true;
    std::vector<UIElement*> children;
    e.VisualChildren(children);
    for (auto* c : children)
        if (c && Walk(*c, visit, depth + 1)) return true;
    // The flyout is looked up separately from the visual children. It is offered to the visitor
    // itself first, then its content or menu items are walked, whether or not it is open.
    if (auto flyout = FlyoutOf(e)) {
        if (visit(flyout)) return true;
        if (auto* f = dynamic_cast<Flyout*>(flyout.get()))
            if (auto c = f->Content(); c && Walk(*c, visit, depth + 1)) return true;
        if (auto* m = dynamic_cast<MenuFlyout*>(flyout.get()))
            for (const auto& item : m->Items())
                if (Walk(*item, visit, depth + 1)) return true;
    }
    return false;
}
}  // namespace

ObjectPtr FindByRef(UIElement& root, std::uint64_t ref) {
    ObjectPtr found;
    // The comma expression stores the object and then yields true, which ends the walk at once.
    Walk(root, [&](const ObjectPtr& o) { return o->Ref() == ref ? (found = o, true) : false; });
    return found;
}

std::shared_ptr<UIElement> FindByName(UIElement& root, std::string_view name) {
    std::shared_ptr<UIElement> found;
    Walk(root, [&](const ObjectPtr& o) {
        auto* fe = dynamic_cast<FrameworkElement*>(o.get());
        // Objects that are not framework elements are passed over. With duplicate names the first
        // in visiting order is returned, and an empty name matches the first framework element
        // without a name.
        if (fe && fe->Name() == name) found = std::dynamic_pointer_cast<UIElement>(o);
        return found != nullptr;
    });
    return found;
}

}  // namespace Velmo::Platform::Xaml
