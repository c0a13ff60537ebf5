#include "platform/react/UIManager.h"

#include <stdexcept>

#include "platform/winrt/AccessibilitySettings.h"
#include "platform/winrt/Application.h"
#include "platform/xaml/Control.h"
#include "platform/xaml/Dialogs.h"
#include "platform/xaml/Input.h"
#include "platform/xaml/TreeDescription.h"
#include "platform/xaml/WindowBounds.h"

namespace Velmo::Platform::React {

namespace {

std::int64_t IntegerField(const JSValue& request, const char* field) {
    auto it = request.find(field);
    auto v = it == request.end() ? std::nullopt : ReadInteger<std::int64_t>(*it);
    if (!v) throw std::invalid_argument(std::string("The request needs \"") + field + "\" (an integer).");
    return *v;
}

std::optional<std::int64_t> OptionalInteger(const JSValue& request, const char* field) {
    auto it = request.find(field);
    if (it == request.end() || it->is_null()) return std::nullopt;
    return IntegerField(request, field);
}

std::string TextField(const JSValue& request, const char* field) {
    auto it = request.find(field);
    if (it == request.end() || !it->is_string())
        throw std::invalid_argument(std::string("The request needs \"") + field + "\" (a text).");
    return it->get<std::string>();
}

double NumberField(const JSValue& request, const char* field, double otherwise) {
    auto it = request.find(field);
    if (it == request.end() || it->is_null()) return otherwise;
    if (!it->is_number()) throw std::invalid_argument(std::string("\"") + field + "\" must be a number.");
    return it->get<double>();
}

const JSValue& Props(const JSValue& request) {
    static const JSValue* none = new JSValue(JSValue::object());
    auto it = request.find("props");
    if (it == request.end() || it->is_null()) return *none;
    if (!it->is_object()) throw std::invalid_argument("\"props\" must be an object.");
    return *it;
}

void ThrowIfFailed(const std::string& errors) {
    if (!errors.empty()) throw std::runtime_error(errors);
}

}  // namespace

std::shared_ptr<UIManager> UIManager::Create(std::vector<Registration> managers, ReactContext context) {
    auto ui = std::shared_ptr<UIManager>(new UIManager(std::move(managers), std::move(context)));
    std::weak_ptr<UIManager> weak = ui;
    for (auto& r : ui->managers_)
        r.manager->SetEventSink([weak](Xaml::FrameworkElement& view, const std::string& name, JSValue payload) {
            if (auto self = weak.lock()) self->Emit(view, name, std::move(payload));
        });
    // A theme change shows in every view: the templates look their theme resources up again.
    ui->themeToken_ = WinRT::Application::RequestedThemeChanged().Add([weak](WinRT::ApplicationTheme) {
        auto self = weak.lock();
        if (!self || !self->context_) return;
        auto refresh = [weak] {
            if (auto s = weak.lock(); s && s->views_.count(RootTag)) Xaml::RefreshThemeResources(*s->Root());
        };
        auto& dispatcher = self->context_.UIDispatcher();
        if (dispatcher.HasThreadAccess()) {
            refresh();
        } else {
            dispatcher.Post(refresh);
        }
    });
    // Dialogs opening and closing reach the JavaScript as events of the dialog host.
    auto& host = Xaml::DialogHost::Current();
    ui->dialogOpenedToken_ = host.DialogOpened.Add([weak](Xaml::ContentDialog& d) {
        if (auto self = weak.lock())
            self->EmitDialogEvent("dialogOpened", {{"dialog", d.Ref()}, {"type", std::string(d.TypeName())}});
    });
    ui->dialogClosedToken_ = host.DialogClosed.Add([weak](Xaml::ContentDialog& d, Xaml::ContentDialogResult r) {
        if (auto self = weak.lock())
            self->EmitDialogEvent(
                "dialogClosed",
                {{"dialog", d.Ref()}, {"type", std::string(d.TypeName())}, {"result", static_cast<std::int32_t>(r)}});
    });
    return ui;
}

UIManager::UIManager(std::vector<Registration> managers, ReactContext context)
    : managers_(std::move(managers)), context_(std::move(context)) {}

UIManager::~UIManager() {
    WinRT::Application::RequestedThemeChanged().Remove(themeToken_);
    Xaml::DialogHost::Current().DialogOpened.Remove(dialogOpenedToken_);
    Xaml::DialogHost::Current().DialogClosed.Remove(dialogClosedToken_);
}

void UIManager::EmitDialogEvent(const char* name, JSValue args) {
    if (!context_) return;
    ++eventsRaised_;
    context_.EmitJSEvent(DialogEmitter, std::string_view(name), std::move(args));
}

std::shared_ptr<Xaml::Grid> UIManager::Root() {
    auto it = views_.find(RootTag);
    if (it == views_.end()) {
        auto root = std::make_shared<Xaml::Grid>();
        root->Tag(RootTag);
        root->MakeRoot();
        tags_[root.get()] = RootTag;
        it = views_.emplace(RootTag, View{root, nullptr, std::nullopt, {}}).first;
    }
    return std::static_pointer_cast<Xaml::Grid>(it->second.element);
}

std::shared_ptr<IViewManager> UIManager::ManagerByName(std::string_view viewName) const {
    for (const auto& r : managers_)
        if (r.manager->Name() == viewName) return r.manager;
    return nullptr;
}

std::shared_ptr<Xaml::FrameworkElement> UIManager::ViewOf(std::int64_t tag) const {
    auto it = views_.find(tag);
    return it == views_.end() ? nullptr : it->second.element;
}

std::optional<std::int64_t> UIManager::TagOf(const Xaml::UIElement& element) const {
    auto it = tags_.find(&element);
    return it == tags_.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
}

UIManager::View& UIManager::Find(std::int64_t tag) {
    if (tag == RootTag) Root();
    auto it = views_.find(tag);
    if (it == views_.end()) throw std::invalid_argument("No view has the tag " + std::to_string(tag) + ".");
    return it->second;
}

IViewManager& UIManager::ManagerFor(View& parent) {
    if (!parent.manager || !parent.manager->HoldsChildren())
        throw std::invalid_argument(std::string(parent.manager ? parent.manager->Name() : "The root") +
                                    " does not hold children.");
    return *parent.manager;
}

void UIManager::Emit(Xaml::FrameworkElement& view, const std::string& eventName, JSValue payload) {
    auto tag = TagOf(view);
    if (!tag || !context_) return;  // a view the host no longer knows
    ++eventsRaised_;
    context_.EmitJSEvent(EventEmitter, eventName, JSValue::array({*tag, std::move(payload)}));
}

JSValue UIManager::Handle(const JSValue& request) {
    const auto op = TextField(request, "ui");
    if (op == "create") return Create(request);
    if (op == "update") return Update(request);
    if (op == "command") return Command(request);
    if (op == "addChild") return AddChild(request);
    if (op == "removeChildAt") return RemoveChildAt(request);
    if (op == "removeAllChildren") return RemoveAllChildren(request);
    if (op == "replaceChild") return ReplaceChild(request);
    if (op == "drop") return Drop(request);
    if (op == "input") return Input(request);
    if (op == "tree") return Tree(request);
    if (op == "theme") return Theme(request);
    if (op == "dialogs") return Dialogs(request);
    if (op == "highContrast") return HighContrast(request);
    if (op == "window") return Window(request);
    throw std::invalid_argument("Unknown ui request: " + op + ".");
}

JSValue UIManager::Describe() const {
    JSValue list = JSValue::array();
    for (const auto& r : managers_) {
        JSValue d = r.manager->Describe();
        JSValue entry = JSValue::object();
        entry["name"] = r.manager->Name();
        entry["registrationName"] = r.registrationName;
        entry["provider"] = r.provider;
        entry["props"] = d["props"];
        entry["commands"] = d["commands"];
        entry["events"] = d["events"];
        list.push_back(std::move(entry));
    }
    return list;
}

JSValue UIManager::Create(const JSValue& request) {
    auto tag = IntegerField(request, "tag");
    auto name = TextField(request, "view");
    const auto& props = Props(request);
    if (tag == RootTag || views_.count(tag))
        throw std::invalid_argument("The tag " + std::to_string(tag) + " is in use.");
    IViewManager* manager = ManagerByName(name).get();
    if (!manager) throw std::invalid_argument("Unknown view: " + name + ".");
    auto element = manager->CreateView();
    if (!element) throw std::runtime_error(name + " made no view.");
    element->Tag(tag);
    tags_[element.get()] = tag;
    views_.emplace(tag, View{element, manager, std::nullopt, {}});
    ThrowIfFailed(manager->UpdateProperties(*element, props));
    return nullptr;
}

JSValue UIManager::Update(const JSValue& request) {
    auto& view = Find(IntegerField(request, "tag"));
    if (!view.manager) throw std::invalid_argument("The root view takes no props.");
    ThrowIfFailed(view.manager->UpdateProperties(*view.element, Props(request)));
    return nullptr;
}

JSValue UIManager::Command(const JSValue& request) {
    auto& view = Find(IntegerField(request, "tag"));
    if (!view.manager) throw std::invalid_argument("The root view has no commands.");
    auto it = request.find("args");
    view.manager->DispatchCommand(*view.element, TextField(request, "command"),
                                  it == request.end() ? JSValue::array() : *it);
    return nullptr;
}

JSValue UIManager::AddChild(const JSValue& request) {
    auto parentTag = IntegerField(request, "parent");
    auto childTag = IntegerField(request, "tag");
    auto& parent = Find(parentTag);
    auto& child = Find(childTag);
    if (childTag == RootTag || childTag == parentTag)
        throw std::invalid_argument("The view " + std::to_string(childTag) + " cannot be added there.");
    if (child.parent)
        throw std::invalid_argument("The view " + std::to_string(childTag) + " already has a parent (" +
                                    std::to_string(*child.parent) + ").");
    auto index = OptionalInteger(request, "index").value_or(static_cast<std::int64_t>(parent.children.size()));
    if (index < 0 || index > static_cast<std::int64_t>(parent.children.size()))
        throw std::invalid_argument("The index " + std::to_string(index) + " is outside the view's children.");
    if (!parent.manager) {
        Root()->InsertChild(static_cast<std::size_t>(index), child.element);
    } else {
        ManagerFor(parent).AddView(*parent.element, child.element, index);
    }
    parent.children.insert(parent.children.begin() + index, childTag);
    child.parent = parentTag;
    return nullptr;
}

JSValue UIManager::RemoveChildAt(const JSValue& request) {
    auto& parent = Find(IntegerField(request, "parent"));
    auto index = IntegerField(request, "index");
    if (index < 0 || index >= static_cast<std::int64_t>(parent.children.size()))
        throw std::invalid_argument("The index " + std::to_string(index) + " is outside the view's children.");
    auto childTag = parent.children[static_cast<std::size_t>(index)];
    if (!parent.manager) {
        Root()->RemoveChildAt(static_cast<std::size_t>(index));
    } else {
        ManagerFor(parent).RemoveChildAt(*parent.element, index);
    }
    parent.children.erase(parent.children.begin() + index);
    Find(childTag).parent.reset();
    return nullptr;
}

JSValue UIManager::RemoveAllChildren(const JSValue& request) {
    auto& parent = Find(IntegerField(request, "parent"));
    if (!parent.manager) {
        Root()->ClearChildren();
    } else {
        ManagerFor(parent).RemoveAllChildren(*parent.element);
    }
    for (auto tag : parent.children) Find(tag).parent.reset();
    parent.children.clear();
    return nullptr;
}

JSValue UIManager::ReplaceChild(const JSValue& request) {
    auto parentTag = IntegerField(request, "parent");
    auto oldTag = IntegerField(request, "old");
    auto newTag = IntegerField(request, "tag");
    auto& parent = Find(parentTag);
    auto& oldChild = Find(oldTag);
    auto& newChild = Find(newTag);
    if (oldChild.parent != parentTag)
        throw std::invalid_argument("The view " + std::to_string(oldTag) + " is not a child of " +
                                    std::to_string(parentTag) + ".");
    if (newChild.parent || newTag == RootTag)
        throw std::invalid_argument("The view " + std::to_string(newTag) + " already has a parent.");
    if (!parent.manager) {
        auto root = Root();
        const auto& children = root->Children();
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i] == oldChild.element) {
                root->ReplaceChild(i, newChild.element);
                break;
            }
    } else {
        ManagerFor(parent).ReplaceChild(*parent.element, oldChild.element, newChild.element);
    }
    for (auto& t : parent.children)
        if (t == oldTag) t = newTag;
    oldChild.parent.reset();
    newChild.parent = parentTag;
    return nullptr;
}

void UIManager::Detach(std::int64_t tag) {
    auto& view = Find(tag);
    if (!view.parent) return;
    auto& parent = Find(*view.parent);
    for (std::size_t i = 0; i < parent.children.size(); ++i) {
        if (parent.children[i] != tag) continue;
        if (!parent.manager) {
            Root()->RemoveChild(*view.element);
        } else if (parent.manager->HoldsChildren()) {
            parent.manager->RemoveChildAt(*parent.element, static_cast<std::int64_t>(i));
        }
        parent.children.erase(parent.children.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    view.parent.reset();
}

void UIManager::DropSubtree(std::int64_t tag) {
    auto it = views_.find(tag);
    if (it == views_.end()) return;
    auto children = it->second.children;
    for (auto c : children) DropSubtree(c);
    it = views_.find(tag);
    if (it == views_.end()) return;
    auto view = std::move(it->second);
    views_.erase(it);
    tags_.erase(view.element.get());
    if (view.manager) view.manager->OnDropViewInstance(*view.element);
}

JSValue UIManager::Drop(const JSValue& request) {
    auto tag = IntegerField(request, "tag");
    if (tag == RootTag) throw std::invalid_argument("The root view cannot be dropped.");
    Find(tag);
    Detach(tag);
    DropSubtree(tag);
    return nullptr;
}

void UIManager::DropAll() {
    std::vector<std::int64_t> tops;
    for (const auto& [tag, view] : views_)
        if (!view.parent && tag != RootTag) tops.push_back(tag);
    for (auto tag : tops) DropSubtree(tag);
    if (auto it = views_.find(RootTag); it != views_.end()) {
        auto children = it->second.children;
        for (auto c : children) DropSubtree(c);
        std::static_pointer_cast<Xaml::Grid>(it->second.element)->ClearChildren();
    }
    views_.clear();
    tags_.clear();
}

JSValue UIManager::Input(const JSValue& request) {
    std::shared_ptr<Xaml::UIElement> keep;
    if (request.contains("dialog")) {
        auto dialog = IntegerField(request, "dialog");
        if (dialog >= 0) keep = Xaml::DialogHost::Current().Find(static_cast<std::uint64_t>(dialog));
        if (!keep) throw std::invalid_argument("No open dialog is " + std::to_string(dialog) + ".");
    } else {
        keep = Find(IntegerField(request, "tag")).element;
    }
    Xaml::ObjectPtr target = keep;
    if (request.contains("ref")) {
        auto ref = IntegerField(request, "ref");
        target = ref < 0 ? nullptr : Xaml::FindByRef(*keep, static_cast<std::uint64_t>(ref));
        if (!target) throw std::invalid_argument("The view has no element " + std::to_string(ref) + ".");
    } else if (request.contains("name")) {
        auto name = TextField(request, "name");
        target = Xaml::FindByName(*keep, name);
        if (!target) throw std::invalid_argument("The view has no element named " + name + ".");
    }
    const auto action = TextField(request, "action");
    namespace In = Xaml::Input;
    if (action == "click") {
        In::Click(*target);
        return nullptr;
    }
    if (action == "dismiss") {
        In::Dismiss(*target);
        return nullptr;
    }
    if (action == "dialogButton") {
        auto* dialog = dynamic_cast<Xaml::ContentDialog*>(target.get());
        auto button = TextField(request, "button");
        auto which = button == "primary"     ? Xaml::ContentDialogButton::Primary
                     : button == "secondary" ? Xaml::ContentDialogButton::Secondary
                     : button == "close"     ? Xaml::ContentDialogButton::Close
                                             : Xaml::ContentDialogButton::None;
        if (!dialog) throw std::invalid_argument("A " + std::string(target->TypeName()) + " has no dialog buttons.");
        if (which == Xaml::ContentDialogButton::None)
            throw std::invalid_argument("\"button\" must be \"primary\", \"secondary\" or \"close\".");
        dialog->PressButton(which);
        return nullptr;
    }
    auto* element = dynamic_cast<Xaml::UIElement*>(target.get());
    if (!element) throw std::invalid_argument("A " + std::string(target->TypeName()) + " takes no " + action + ".");
    In::PointerInput p;
    p.X = NumberField(request, "x", 0);
    p.Y = NumberField(request, "y", 0);
    auto pointer = OptionalInteger(request, "pointer").value_or(1);
    if (pointer < 0 || pointer > 0xFFFFFFFF) throw std::invalid_argument("\"pointer\" is out of range.");
    p.PointerId = static_cast<std::uint32_t>(pointer);
    if (auto dt = request.find("dt"); dt != request.end() && !dt->is_null()) {
        if (!dt->is_number() || !(dt->get<double>() >= 0) || dt->get<double>() > 3.6e6)
            throw std::invalid_argument("\"dt\" must be a number of milliseconds from 0 to 3600000.");
        p.Dt = dt->get<double>();
    }
    if (action == "pointerEnter") {
        In::PointerEnter(*element, p);
    } else if (action == "pointerLeave") {
        In::PointerLeave(*element, p);
    } else if (action == "press") {
        In::Press(*element, p);
    } else if (action == "move") {
        In::Move(*element, p);
    } else if (action == "release") {
        In::Release(*element, p);
    } else if (action == "cancel") {
        In::Cancel(*element, p);
    } else if (action == "tap") {
        In::Tap(*element, p);
    } else if (action == "key") {
        auto it = request.find("key");
        std::optional<Xaml::VirtualKey> key;
        if (it != request.end() && it->is_string()) key = Xaml::EnumFromName<Xaml::VirtualKey>(it->get<std::string>());
        if (it != request.end() && it->is_number()) {
            auto n = ReadInteger<std::int32_t>(*it);
            if (n) key = static_cast<Xaml::VirtualKey>(*n);
        }
        if (!key) throw std::invalid_argument("\"key\" must name a key (\"Enter\") or give its number.");
        In::Key(*element, *key);
    } else if (action == "focus") {
        In::Focus(*element);
    } else if (action == "blur") {
        In::Blur(*element);
    } else if (action == "toggle") {
        In::Toggle(*element);
    } else if (action == "select") {
        auto index = IntegerField(request, "index");
        if (index < -1 || index > 0x7FFFFFFF) throw std::invalid_argument("\"index\" is out of range.");
        In::Select(*element, static_cast<std::int32_t>(index));
    } else if (action == "value") {
        auto it = request.find("value");
        if (it == request.end() || !it->is_number()) throw std::invalid_argument("\"value\" must be a number.");
        In::Value(*element, it->get<double>());
    } else {
        throw std::invalid_argument("Unknown input action: " + action + ".");
    }
    return nullptr;
}

JSValue UIManager::Tree(const JSValue& request) {
    auto tag = OptionalInteger(request, "tag").value_or(RootTag);
    auto element = Find(tag).element;
    Xaml::TreeOptions options;
    options.Decorate = [this](Xaml::UIElement& e, Json& node) {
        auto t = TagOf(e);
        if (!t) return;
        node["tag"] = *t;
        if (auto it = views_.find(*t); it != views_.end() && it->second.manager)
            node["view"] = it->second.manager->Name();
        auto peer = e.GetAutomationPeer();
        node["automation"] = {
            {"controlType", Xaml::EnumName(peer->GetAutomationControlType())},
            {"className", peer->GetClassName()},
            {"landmarkType", static_cast<int>(Xaml::AutomationProperties::GetLandmarkType(e))},
            {"headingLevel", static_cast<int>(Xaml::AutomationProperties::GetHeadingLevel(e))},
        };
    };
    return Xaml::DescribeElement(*element, options);
}

JSValue UIManager::Dialogs(const JSValue&) {
    JSValue list = JSValue::array();
    for (const auto& d : Xaml::DialogHost::Current().OpenDialogs())
        list.push_back(
            {{"dialog", d->Ref()}, {"type", std::string(d->TypeName())}, {"tree", Xaml::DescribeElement(*d)}});
    return list;
}

JSValue UIManager::HighContrast(const JSValue& request) {
    auto it = request.find("scheme");
    if (it == request.end() || !(it->is_null() || (it->is_string() && !it->get<std::string>().empty())))
        throw std::invalid_argument("\"scheme\" must name a high-contrast scheme, or be null to turn it off.");
    WinRT::AccessibilitySettings::SetHighContrast(it->is_null() ? std::nullopt
                                                                : std::optional<std::string>(it->get<std::string>()));
    return nullptr;
}

JSValue UIManager::Theme(const JSValue& request) {
    auto name = TextField(request, "theme");
    if (name != "Light" && name != "Dark") throw std::invalid_argument("\"theme\" must be \"Light\" or \"Dark\".");
    WinRT::Application::RequestedTheme(name == "Dark" ? WinRT::ApplicationTheme::Dark : WinRT::ApplicationTheme::Light);
    return nullptr;
}

JSValue UIManager::Window(const JSValue& request) {
    auto bounds = Xaml::WindowBounds::Current();
    if (auto it = request.find("width"); it != request.end()) {
        if (!it->is_number()) throw std::invalid_argument("\"width\" must be a number.");
        bounds = Xaml::WindowBounds::Resize(it->get<double>());
    }
    return JSValue{{"x", bounds.X}, {"y", bounds.Y}, {"width", bounds.Width}, {"height", bounds.Height}};
}

}  // namespace Velmo::Platform::React
