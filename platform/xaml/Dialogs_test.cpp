/*
 * Exercises layout loading and dialogs through their public interface. The layout tests write
 * markup into a temporary package directory, load it into a View and check bindings, resources,
 * styles and error texts. The dialog test records the host's events while two dialogs are shown,
 * refused and closed, then compares the whole sequence. Cached layouts, the type registry and the
 * dialog host are shared by the process, so the tests clear or unhook what they can.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/xaml/Controls.h"
#include "platform/xaml/Dialogs.h"
#include "platform/xaml/Input.h"
#include "platform/xaml/Markup.h"
#include "testing/TestSupport.h"

using namespace Velmo::Platform;
using namespace Velmo::Platform::Xaml;

namespace {

// A binding source with one brush property and one text property.
class Model final : public INotifyPropertyChanged {
public:
    std::string_view TypeName() const override { return "Model"; }
    // An unknown property name gives null rather than an error.
    ObjectPtr GetBindingValue(std::string_view property) const override {
        if (property == "Brush") return brush;
        if (property == "Label") return BoxString(label);
        return nullptr;
    }
    // Replaces the brush object instead of recolouring it, then announces "Brush" alone; changing
    // label directly announces nothing.
    void SetBrush(Color c) {
        brush = std::make_shared<SolidColorBrush>(c);
        RaisePropertyChanged("Brush");
    }
    std::shared_ptr<SolidColorBrush> brush = std::make_shared<SolidColorBrush>(Colors::Black);
    std::string label = "first";
};

// The type name has to match both x:Class in the layout and the name Assets registers.
class View final : public UserControl {
public:
    std::string_view TypeName() const override { return "Tests.View"; }
};

// Covers in one document a keyed style, bindings on several elements, two x:Uid elements whose
// markup text should be replaced, and a radio group.
constexpr const char* kLayout = R"(<UserControl x:Class="Tests.View"
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
    xmlns:d="http://schemas.microsoft.com/expression/blend/2008" d:DesignHeight="300">
  <UserControl.Resources>
    <ResourceDictionary>
      <Style x:Key="Blue" TargetType="Button"><Setter Property="Background" Value="#FF0000FF"/></Style>
    </ResourceDictionary>
  </UserControl.Resources>
  <Border x:Name="frame" BorderBrush="{Binding Brush}">
    <StackPanel>
      <TextBlock x:Name="label" Text="{Binding Label, Mode=OneWay}" Foreground="{Binding Brush}"/>
      <Button x:Name="ok" x:Uid="Ok" Style="{StaticResource Blue}" Content="OK"/>
      <TextBlock x:Name="intro" x:Uid="Intro" Text="markup"/>
      <RadioButton x:Name="yes" GroupName="q"/>
      <RadioButton x:Name="no" GroupName="q"/>
    </StackPanel>
  </Border>
</UserControl>)";

struct Assets {
    // Declared before package, whose initialiser reads its path; members are destroyed in reverse,
    // so the directory outlives the variable.
    Velmo::Testing::TempDir dir;
    Velmo::Testing::EnvVar package{"VELMO_PACKAGE_DIR", dir.Str()};
    Assets() {
        // The reader's cache is static, so it is cleared here and again in the destructor to keep
        // one test's layouts out of the next.
        XamlReader::ClearCacheForTesting();
        XamlTypeRegistry::Register({"Tests.View", "UserControl", nullptr});
    }
    ~Assets() { XamlReader::ClearCacheForTesting(); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // layout is loaded.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir.Path() / name) << text; }
};

template <class T>
std::shared_ptr<T> Named(FrameworkElement& root, const char* name) {
    // Null when the name is absent or the element has another type, which the callers' assertions
    // rely on.
    return std::dynamic_pointer_cast<T>(root.FindName(name));
}

// Gives "none" both for a null brush and for one that is not a solid colour.
std::string BrushOf(const BrushPtr& b) {
    auto solid = std::dynamic_pointer_cast<SolidColorBrush>(b);
    return solid ? solid->Color().ToString() : "none";
}

}  // namespace

TEST(Layout, NamedElementsResourcesAndOneWayBindingsFollowTheDataContext) {
    Assets assets;
    assets.Write("View.xaml", kLayout);
    auto view = std::make_shared<View>();
    auto model = std::make_shared<Model>();
    view->DataContext(model);  // set before the layout is loaded, as code-behind does
    XamlReader::LoadComponent(*view, "ms-appx:///View.xaml", [](const std::string& key) -> std::optional<std::string> {
        // Keys are the x:Uid, a dot and the property: x:Uid "Intro" with Text asks for
        // "Intro.Text", and the answer replaces "markup".
        if (key == "Intro.Text") return "from the resources";
        if (key == "Ok.Content") return "Fine";
        return std::nullopt;
    });

    auto label = Named<TextBlock>(*view, "label");
    auto frame = Named<Border>(*view, "frame");
    ASSERT_TRUE(label && frame && Named<Button>(*view, "ok"));
    EXPECT_EQ(label->Text(), "first");
    EXPECT_EQ(BrushOf(label->Foreground()), "#FF000000");
    EXPECT_EQ(BrushOf(Named<Button>(*view, "ok")->Background()), "#FF0000FF");  // the view's own style
    EXPECT_EQ(Named<TextBlock>(*view, "intro")->Text(), "from the resources");
    EXPECT_EQ(*UnboxString(Named<Button>(*view, "ok")->Content()), "Fine");

    model->SetBrush(Colors::White);  // change notification: only the bound brush properties follow
    EXPECT_EQ(BrushOf(label->Foreground()), "#FFFFFFFF");
    EXPECT_EQ(BrushOf(frame->GetValue(Border::BorderBrushProperty)), "#FFFFFFFF");
    EXPECT_EQ(label->Text(), "first");

    auto other = std::make_shared<Model>();
    other->label = "second";
    view->DataContext(other);  // a new data context: the bindings move to it and leave the old one
    EXPECT_EQ(label->Text(), "second");
    // If label still followed the old model it would now read #FF010203; black is the default
    // brush of the new one.
    model->SetBrush(Color::FromArgb(255, 1, 2, 3));
    EXPECT_EQ(BrushOf(label->Foreground()), "#FF000000");
    label->DataContext(model);  // an element's own data context comes before its ancestors'
    EXPECT_EQ(label->Text(), "first");
    // Checked on frame because label now has a data context of its own and no longer depends on
    // the view's.
    view->DataContext(nullptr);
    EXPECT_EQ(BrushOf(frame->GetValue(Border::BorderBrushProperty)), "none");
}

TEST(Layout, FaultsNameTheLayout) {
    Assets assets;
    assets.Write("Wrong.xaml", R"(<UserControl xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation">
        <Grid Unknown="1"/></UserControl>)");
    assets.Write("Dialog.xaml",
                 R"(<ContentDialog xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"/>)");
    auto view = std::make_shared<View>();
    try {
        XamlReader::LoadComponent(*view, "ms-appx:///Wrong.xaml");
        FAIL() << "no error";
    } catch (const MarkupError& e) {
        EXPECT_NE(std::string(e.what()).find("Wrong.xaml"), std::string::npos) << e.what();
        // The message must name the offending attribute as well as the file.
        EXPECT_NE(std::string(e.what()).find("'Unknown'"), std::string::npos) << e.what();
    }
    EXPECT_THROW(XamlReader::LoadComponent(*view, "ms-appx:///Dialog.xaml"), MarkupError);  // not a view's type
    // This file was never written, so a missing layout is reported as the same error type as a
    // faulty one.
    EXPECT_THROW(XamlReader::LoadComponent(*view, "ms-appx:///Missing.xaml"), MarkupError);
}

TEST(DialogHost, OneDialogAtATimeEachShowEndsWithHowItClosed) {
    auto& host = DialogHost::Current();
    std::vector<std::string> seen;
    // Subscribed to the host, not to a dialog, so one list shows the order across both dialogs.
    auto opened = host.DialogOpened.Add([&](ContentDialog& d) { seen.push_back("opened " + std::to_string(d.Ref())); });
    auto closed = host.DialogClosed.Add([&](ContentDialog& d, ContentDialogResult r) {
        seen.push_back("closed " + std::to_string(d.Ref()) + " " + EnumName(r));
    });
    auto first = std::make_shared<ContentDialog>();
    auto radio = std::make_shared<RadioButton>();
    first->Content(radio);
    auto show = first->ShowAsync();
    EXPECT_TRUE(radio->IsLoaded());  // an open dialog is in a tree of its own
    ASSERT_EQ(host.OpenDialogs().size(), 1u);
    EXPECT_FALSE(show->IsDone());
    auto second = std::make_shared<ContentDialog>();
    second->PrimaryButtonText("Save");
    // Neither a second dialog nor the open one itself can be shown now; both refusals must leave
    // the event list untouched.
    EXPECT_THROW(second->ShowAsync(), std::logic_error);
    EXPECT_THROW(first->ShowAsync(), std::logic_error);
    // first has no primary button text, so the press is refused and the dialog stays open for the
    // steps below.
    EXPECT_THROW(first->PressButton(ContentDialogButton::Primary), std::invalid_argument);  // no such button
    // Checks the radio button inside the open dialog; the state is read after a close and a second
    // show, proving that the content survives both.
    Input::Click(*radio);
    first->Hide();
    EXPECT_EQ(show->GetResults(), ContentDialogResult::None);
    EXPECT_TRUE(host.OpenDialogs().empty());
    first->Hide();  // closed already: nothing

    auto save = second->ShowAsync();
    second->PressButton(ContentDialogButton::Primary);
    EXPECT_EQ(save->GetResults(), ContentDialogResult::Primary);
    auto again = first->ShowAsync();  // a dialog can be shown again once closed
    EXPECT_EQ(radio->IsChecked(), std::optional<bool>(true));
    first->Hide();
    EXPECT_EQ(again->GetResults(), ContentDialogResult::None);
    // The host outlives this test and the handlers capture seen by reference, so they must be
    // removed before seen goes out of scope.
    host.DialogOpened.Remove(opened);
    host.DialogClosed.Remove(closed);
    auto f = std::to_string(first->Ref()), s = std::to_string(second->Ref());
    // Three completed shows give six entries; the refused calls and the repeated Hide add none.
    EXPECT_EQ(seen, (std::vector<std::string>{"opened " + f, "closed " + f + " None", "opened " + s,
                                              "closed " + s + " Primary", "opened " + f, "closed " + f + " None"}));
}
