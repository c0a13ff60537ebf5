/*
 * Opens and closes flyouts by building a fresh presenter for each showing and lending it the
 * flyout's elements. ShowAt asks the derived class for type name, style and elements, and Hide
 * gives the elements back so they can be shown again. Clicking a menu item ends in Hide through
 * the item's weak link to its menu.
 */
#include "platform/xaml/Flyouts.h"

#include <stdexcept>

namespace Velmo::Platform::Xaml {

void FlyoutPresenter::VisualChildren(std::vector<UIElement*>& out) const {
    for (const auto& c : Children) out.push_back(c.get());
    Control::VisualChildren(out);
}

void FlyoutBase::ShowAt(FrameworkElement& target) {
    // Handlers of Closed or Opened may drop the last outside reference; this one keeps the flyout
    // alive until the method returns.
    auto keepAlive = SharedAs<FlyoutBase>();
    // Moving an open flyout from A to B raises Closed while Target() is still A, then Opened with
    // B. Hiding first also detaches the content, which the parent check below would otherwise
    // refuse.
    if (presenter_) Hide();
    target_ = target.SharedAs<FrameworkElement>();
    auto presenter = std::make_shared<FlyoutPresenter>(PresenterTypeName());
    if (auto style = PresenterStyle()) presenter->Style(style);
    for (auto& e : PresentedElements()) {
        if (!e) continue;
        if (e->Parent()) throw std::logic_error("The flyout's content is already the child of another element.");
        presenter->Children.push_back(e);
        presenter->AddVisualChild(*e);
    }
    // Set before Opened is raised, so handlers already see IsOpen() as true.
    presenter_ = presenter;
    presenter->MakeRoot();
    Opened.Raise(*this);
}

void FlyoutBase::Hide() {
    if (!presenter_) return;
    auto keepAlive = SharedAs<FlyoutBase>();
    // Emptied before Closed is raised, so handlers see the flyout closed and a nested Hide returns
    // at once. The target is left as it was.
    auto presenter = std::move(presenter_);
    presenter_.reset();
    for (auto& e : presenter->Children) presenter->RemoveVisualChild(*e);
    presenter->Children.clear();
    Closed.Raise(*this);
}

void FlyoutBase::ShowAttachedFlyout(FrameworkElement& e) {
    if (auto f = GetAttachedFlyout(e)) f->ShowAt(e);
}

std::vector<UIElementPtr> Flyout::PresentedElements() const {
    if (auto c = Content()) return {c};
    return {};
}

void MenuFlyout::AppendItem(std::shared_ptr<MenuFlyoutItemBase> item) {
    if (!item) throw std::invalid_argument("A menu item cannot be null.");
    // The menu owns its items and they point back weakly, which avoids a reference cycle. An item
    // added while the menu is open appears at the next ShowAt.
    item->owner_ = SharedAs<MenuFlyout>();
    items_.push_back(std::move(item));
}

std::vector<UIElementPtr> MenuFlyout::PresentedElements() const {
    return std::vector<UIElementPtr>(items_.begin(), items_.end());
}

void MenuFlyoutItem::PerformClick() {
    auto keepAlive = SharedAs<MenuFlyoutItem>();
    RoutedEventArgs e;
    e.OriginalSource = this;
    Click.Raise(*this, e);
    // The owner is looked up after Click, since a handler may have released the menu. If the
    // handler already closed it, Hide does nothing.
    if (auto owner = Owner()) owner->Hide();
}

void MenuFlyoutItem::VisualChildren(std::vector<UIElement*>& out) const {
    if (auto icon = Icon()) out.push_back(icon.get());
    Control::VisualChildren(out);
}

void MenuFlyoutItem::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    if (&e.Property == &IconProperty) {
        // The cast needs the stored type to be exactly IconElementPtr; a value stored as a pointer
        // to a derived icon would throw.
        if (const auto& old = std::any_cast<const IconElementPtr&>(e.OldValue)) RemoveVisualChild(*old);
        if (const auto& now = std::any_cast<const IconElementPtr&>(e.NewValue)) AddVisualChild(*now);
    }
    Control::OnPropertyChanged(e);
}

}  // namespace Velmo::Platform::Xaml
