#pragma once
// User controls (a control whose content is one element, usually loaded from a layout) and content
// dialogs with the dialog host. Showing a dialog gives an asynchronous result that completes when the
// dialog closes: by Hide (None) or by one of its dialog buttons (Primary, Secondary, Close as None). One
// dialog is open at a time; an open dialog is a root of its own. Everything here runs on the UI thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/winrt/AsyncOperation.h"
#include "platform/winrt/TypedEvent.h"
#include "platform/xaml/Control.h"
#include "platform/xaml/Elements.h"

namespace Velmo::Platform::Xaml {

class UserControl : public Control {
public:
    static constexpr std::string_view StaticTypeName = "UserControl";
    inline static const TypedProperty<UIElementPtr> ContentProperty{"Content", "UserControl", nullptr,
                                                                    DependencyProperty::Kind::Structural};
    UserControl() = default;
    std::string_view TypeName() const override { return StaticTypeName; }
    UIElementPtr Content() const { return GetValue(ContentProperty); }
    void Content(UIElementPtr content) { SetValue(ContentProperty, std::move(content)); }
    void VisualChildren(std::vector<UIElement*>& out) const override;

protected:
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
};

enum class ContentDialogResult : std::int32_t { None = 0, Primary = 1, Secondary = 2 };
VELMO_XAML_ENUM_NAMES(ContentDialogResult, "Windows.UI.Xaml.Controls.ContentDialogResult",
                      {"None", ContentDialogResult::None}, {"Primary", ContentDialogResult::Primary},
                      {"Secondary", ContentDialogResult::Secondary});

enum class ContentDialogButton : std::int32_t { None = 0, Primary = 1, Secondary = 2, Close = 3 };

class ContentDialog : public ContentControl {
public:
    static constexpr std::string_view StaticTypeName = "ContentDialog";
    inline static const TypedProperty<std::string> TitleProperty{"Title", "ContentDialog", std::string()};
    inline static const TypedProperty<std::string> PrimaryButtonTextProperty{"PrimaryButtonText", "ContentDialog",
                                                                             std::string()};
    inline static const TypedProperty<std::string> SecondaryButtonTextProperty{"SecondaryButtonText", "ContentDialog",
                                                                               std::string()};
    inline static const TypedProperty<std::string> CloseButtonTextProperty{"CloseButtonText", "ContentDialog",
                                                                           std::string()};
    inline static const TypedProperty<bool> FullSizeDesiredProperty{"FullSizeDesired", "ContentDialog", false};
    inline static const TypedProperty<double> MaxWidthProperty{"MaxWidth", "ContentDialog",
                                                               std::numeric_limits<double>::infinity()};

    ContentDialog() { DefaultStyleKey("ContentDialog"); }
    ~ContentDialog() override;
    std::string_view TypeName() const override { return StaticTypeName; }

    void PrimaryButtonText(std::string v) { SetValue(PrimaryButtonTextProperty, std::move(v)); }
    void SecondaryButtonText(std::string v) { SetValue(SecondaryButtonTextProperty, std::move(v)); }
    void CloseButtonText(std::string v) { SetValue(CloseButtonTextProperty, std::move(v)); }
    double MaxWidth() const { return GetValue(MaxWidthProperty); }
    void MaxWidth(double v) { SetValue(MaxWidthProperty, v); }

    // Opens the dialog; the result completes when it closes. Throws std::logic_error while a dialog (this
    // one or another) is open.
    WinRT::AsyncOperationPtr<ContentDialogResult> ShowAsync();
    // Closes the open dialog with None; does nothing when it is not open.
    void Hide();
    bool IsOpen() const { return operation_ != nullptr; }
    // The user presses a dialog button: Primary and Secondary close with their result, Close with None.
    // A button whose text is empty is not shown (std::invalid_argument).
    void PressButton(ContentDialogButton button);

    WinRT::TypedEvent<ContentDialog&> Opened;
    WinRT::TypedEvent<ContentDialog&, ContentDialogResult> Closed;

private:
    void Close(ContentDialogResult result);
    WinRT::AsyncOperationPtr<ContentDialogResult> operation_;
    std::shared_ptr<Grid> popup_;  // the root the open dialog is shown in
};
using ContentDialogPtr = std::shared_ptr<ContentDialog>;

// The open dialogs of the process and their opening and closing, for whoever reports them.
class DialogHost {
public:
    static DialogHost& Current();
    std::vector<ContentDialogPtr> OpenDialogs() const { return open_; }
    // The open dialog of that ref, or null.
    ContentDialogPtr Find(std::uint64_t ref) const;

    WinRT::TypedEvent<ContentDialog&> DialogOpened;
    WinRT::TypedEvent<ContentDialog&, ContentDialogResult> DialogClosed;

private:
    friend class ContentDialog;
    DialogHost() = default;
    std::vector<ContentDialogPtr> open_;
};

}  // namespace Velmo::Platform::Xaml
