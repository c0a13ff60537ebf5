/*
 * Attaches a user control's content to the visual tree and runs a dialog from showing to closing.
 * ShowAsync creates the pending operation, puts the dialog in a root grid, lists it with the host
 * and raises the opened events; Hide and PressButton both end in Close, which undoes this and
 * completes the operation. A non-null operation_ is what marks a dialog as open.
 */
#include "platform/xaml/Dialogs.h"

#include <algorithm>
#include <stdexcept>

namespace Velmo::Platform::Xaml {

void UserControl::VisualChildren(std::vector<UIElement*>& out) const {
    if (auto c = Content()) out.push_back(c.get());
    Control::VisualChildren(out);
}

void UserControl::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    // The tree is updated before the base class handles the change; null content on either side is
    // skipped.
    if (&e.Property == &ContentProperty) {
        if (auto& old = std::any_cast<const UIElementPtr&>(e.OldValue)) RemoveVisualChild(*old);
        if (auto& now = std::any_cast<const UIElementPtr&>(e.NewValue)) AddVisualChild(*now);
    }
    Control::OnPropertyChanged(e);
}

ContentDialog::~ContentDialog() = default;

WinRT::AsyncOperationPtr<ContentDialogResult> ContentDialog::ShowAsync() {
    auto& host = DialogHost::Current();
    // Checked before any state changes, so a refused call leaves this dialog and the host as they
    // were.
    if (!host.open_.empty()) throw std::logic_error("Only a single ContentDialog can be open at any time.");
    auto self = SharedAs<ContentDialog>();
    auto operation = WinRT::AsyncOperation<ContentDialogResult>::Create();
    operation_ = operation;
    popup_ = std::make_shared<Grid>();
    popup_->MakeRoot();
    popup_->AppendChild(self);
    // The host's shared pointer keeps the dialog alive while it is open, even if the caller drops
    // its own.
    host.open_.push_back(self);
    Opened.Raise(*this);
    host.DialogOpened.Raise(*this);
    // Returns the local pointer because an Opened handler may already have closed the dialog,
    // which empties operation_.
    return operation;
}

void ContentDialog::Hide() { Close(ContentDialogResult::None); }

void ContentDialog::PressButton(ContentDialogButton button) {
    if (!IsOpen()) throw std::invalid_argument("The dialog is not open.");
    const TypedProperty<std::string>* text = nullptr;
    auto result = ContentDialogResult::None;
    switch (button) {
        case ContentDialogButton::Primary:
            text = &PrimaryButtonTextProperty;
            result = ContentDialogResult::Primary;
            break;
        case ContentDialogButton::Secondary:
            text = &SecondaryButtonTextProperty;
            result = ContentDialogResult::Secondary;
            break;
        case ContentDialogButton::Close:
            text = &CloseButtonTextProperty;
            break;
        case ContentDialogButton::None:
            break;
    }
    if (!text || GetValue(*text).empty()) throw std::invalid_argument("The dialog shows no such button.");
    Close(result);
}

void ContentDialog::Close(ContentDialogResult result) {
    if (!operation_) return;
    // Holds the dialog alive while the popup and the host give up their references.
    auto self = SharedAs<ContentDialog>();
    // Emptying operation_ first makes a nested Hide from a handler return at once.
    auto operation = std::move(operation_);
    operation_.reset();
    auto popup = std::move(popup_);
    popup_.reset();
    popup->RemoveChild(*this);
    auto& host = DialogHost::Current();
    // Removed before the events are raised, so a Closed handler can already show the next dialog.
    std::erase(host.open_, self);
    Closed.Raise(*this, result);
    host.DialogClosed.Raise(*this, result);
    operation->SetResult(result);
}

DialogHost& DialogHost::Current() {
    static DialogHost* host = new DialogHost();
    return *host;
}

ContentDialogPtr DialogHost::Find(std::uint64_t ref) const {
    for (const auto& d : open_)
        if (d->Ref() == ref) return d;
    return nullptr;
}

}  // namespace Velmo::Platform::Xaml
