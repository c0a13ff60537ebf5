/*
 * Exercises the element tree end to end: markup is parsed into styles and templates, controls are
 * placed under a live root, and simulated input drives their states and events. Tests needing a
 * tree use the Tree fixture, while Parse supplies dictionaries from short markup fragments.
 * Several tests touch process-wide state, such as the requested theme, the markup cache or the
 * launcher's requests, and reset it around their checks so that the order of tests does not
 * matter.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/winrt/Application.h"
#include "platform/winrt/Launcher.h"
#include "platform/xaml/Controls.h"
#include "platform/xaml/Input.h"
#include "platform/xaml/Markup.h"
#include "platform/xaml/TreeDescription.h"
#include "testing/TestSupport.h"

using namespace Velmo::Platform;
using namespace Velmo::Platform::Xaml;

namespace {

// Only the opening tag, with the namespaces that the fragments rely on; Parse adds the closing
// tag.
constexpr const char* kHeader =
    R"(<ResourceDictionary xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation" )"
    R"(xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">)";

ResourceDictionaryPtr Parse(const std::string& body) {
    return XamlReader::ParseDictionary(std::string(kHeader) + body + "</ResourceDictionary>", "test markup");
}

// A button style whose template paints "RootGrid" from the button's state keys.
const char* kButtonStyle = R"(
  <SolidColorBrush x:Key="ButtonBackgroundPointerOver" Color="#FF112233"/>
  <Style x:Key="Tested" TargetType="Button">
    <Setter Property="Background" Value="#FF000001"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="Button">
          <Grid x:Name="RootGrid" Background="{TemplateBinding Background}">
            <VisualStateManager.VisualStateGroups>
              <VisualStateGroup x:Name="CommonStates">
                <VisualState x:Name="Normal"/>
                <VisualState x:Name="PointerOver">
                  <VisualState.Setters>
                    <Setter Target="RootGrid.Background" Value="{ThemeResource ButtonBackgroundPointerOver}"/>
                  </VisualState.Setters>
                </VisualState>
              </VisualStateGroup>
            </VisualStateManager.VisualStateGroups>
          </Grid>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>)";

// Reads what the template's grid shows now, not the button's own Background, so visual state
// setters are visible in the result. The template must have been applied, since the grid is used
// without a null check; "none" means there is no solid brush.
std::string GridBackground(Button& b) {
    auto grid = std::dynamic_pointer_cast<Grid>(b.GetTemplateChild("RootGrid"));
    auto brush = std::dynamic_pointer_cast<SolidColorBrush>(grid->GetValue(Grid::BackgroundProperty));
    return brush ? brush->Color().ToString() : "none";
}

// The root is live before a test adds anything, so each AppendChild on it makes the added subtree
// enter the tree at once.
struct Tree {
    std::shared_ptr<Grid> root = std::make_shared<Grid>();
    Tree() { root->MakeRoot(); }
};

}  // namespace

TEST(DependencyProperty, LocalValuesSitAboveStylesAndClearingFallsBack) {
    // The dictionary is a temporary; the shared pointer from Lookup keeps the style alive after
    // it.
    auto style =
        Parse(R"(<Style x:Key="S" TargetType="Button"><Setter Property="FontSize" Value="20"/></Style>)")->Lookup("S");
    auto b = std::make_shared<Button>();
    int changes = 0;
    b->RegisterPropertyChangedCallback(Control::FontSizeProperty,
                                       [&](DependencyObject&, const DependencyProperty&) { ++changes; });
    // Neither a style nor a local value yet, so this is the property's default.
    EXPECT_EQ(b->FontSize(), 14);
    b->Style(std::dynamic_pointer_cast<Xaml::Style>(style));
    EXPECT_EQ(b->FontSize(), 20);
    b->FontSize(30);
    EXPECT_EQ(b->FontSize(), 30);
    b->Style(nullptr);  // the local value still shows: no change
    EXPECT_EQ(b->FontSize(), 30);
    b->ClearValue(Control::FontSizeProperty);
    EXPECT_EQ(b->FontSize(), 14);
    // Counts changes of the effective value: 14 to 20, 20 to 30 and 30 to 14. Removing the style
    // under the local value adds nothing.
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(b->HasLocalValue(Control::FontSizeProperty));
}

TEST(ControlTemplate, EntryReplacementShowsAfterRestyleColourReplacementAtOnce) {
    Tree tree;
    auto dict = Parse(kButtonStyle);
    auto b = std::make_shared<Button>();
    b->Style(std::dynamic_pointer_cast<Xaml::Style>(dict->Lookup("Tested")));
    tree.root->AppendChild(b);
    EXPECT_EQ(GridBackground(*b), "#FF000001");  // template binding, Normal state

    // Entering the PointerOver state lets its setter replace the template-bound background with
    // the resource brush.
    Input::PointerEnter(*b, {});
    EXPECT_EQ(b->VisualState(), "PointerOver");
    EXPECT_EQ(GridBackground(*b), "#FF112233");

    // An own resource under the key shows only once the template is applied again.
    b->Resources().Insert("ButtonBackgroundPointerOver", std::make_shared<SolidColorBrush>(Color{255, 9, 9, 9}));
    EXPECT_EQ(GridBackground(*b), "#FF112233");
    // Parsing again yields a new style object, so the assignment is a real change and the template
    // is rebuilt. The lookup now finds the button's own resource before the one in the dictionary,
    // and the pointer is still over the button.
    b->Style(std::dynamic_pointer_cast<Xaml::Style>(Parse(kButtonStyle)->Lookup("Tested")));
    EXPECT_EQ(GridBackground(*b), "#FF090909");

    // Changing the colour of the brush the template holds shows at once.
    std::dynamic_pointer_cast<SolidColorBrush>(b->Resources().Lookup("ButtonBackgroundPointerOver"))
        ->Color(Color{255, 1, 2, 3});
    // The grid holds the same brush object as the resource dictionary, so no new lookup is needed.
    EXPECT_EQ(GridBackground(*b), "#FF010203");

    Input::PointerLeave(*b, {});
    // Back in Normal, the setter's value is withdrawn and the template binding shows through
    // again.
    EXPECT_EQ(GridBackground(*b), "#FF000001");
    b->IsEnabled(false);
    // The template declares no Disabled state, yet the control still reports it: the state name
    // does not depend on the template having it.
    EXPECT_EQ(b->VisualState(), "Disabled");
}

TEST(ControlTemplate, PlatformStylesFollowTheApplicationTheme) {
    // Drops a theme requested earlier, so the environment variable set next decides.
    WinRT::Application::ResetRequestedThemeForTesting();
    Velmo::Testing::EnvVar theme("VELMO_APP_THEME", "dark");
    Tree tree;
    auto b = std::make_shared<Button>();
    tree.root->AppendChild(b);
    // Fetches the brush on each call, because a theme refresh may put another brush in its place.
    auto background = [&] { return std::dynamic_pointer_cast<SolidColorBrush>(b->Background())->Color().ToString(); };
    EXPECT_EQ(background(), "#33FFFFFF");
    WinRT::Application::RequestedTheme(WinRT::ApplicationTheme::Light);
    // Theme resources in the existing tree are resolved again here; the expected brush turns from
    // translucent white to translucent black with the same alpha, 0x33.
    RefreshThemeResources(*tree.root);
    EXPECT_EQ(background(), "#33000000");
    // Keeps the Light request from reaching later tests.
    WinRT::Application::ResetRequestedThemeForTesting();
}

TEST(XamlReader, RefusesUnknownElementsAndAttributesByName) {
    // Returns the error text, or "no error" when the markup is accepted, so an unexpected success
    // fails the search below. Exceptions of another type are not caught and fail the test.
    auto message = [](const std::string& body) {
        try {
            Parse(body);
        } catch (const MarkupError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Only the part naming the culprit is searched for, which leaves the rest of the message free
    // to change.
    EXPECT_NE(message(R"(<Gizmo x:Key="g"/>)").find("unknown element 'Gizmo'"), std::string::npos);
    EXPECT_NE(message(R"(<SolidColorBrush x:Key="b" Colour="#FF000000"/>)").find("no property 'Colour'"),
              std::string::npos);
    EXPECT_NE(message(R"(<Style x:Key="s" TargetType="Button"><Setter Property="Nope" Value="1"/></Style>)")
                  .find("no property 'Nope'"),
              std::string::npos);
    EXPECT_NE(message(R"(<SolidColorBrush x:Key="b" Color="{StaticResource Missing}"/>)").find("'Missing'"),
              std::string::npos);
    // The element itself is valid; it is refused because a dictionary entry needs a key.
    EXPECT_NE(message(R"(<SolidColorBrush/>)").find("no key"), std::string::npos);
}

TEST(XamlReader, PackageAssetsAreParsedOnceAndEachLoadIsANewCopy) {
    Velmo::Testing::TempDir dir;
    // Points the package directory at the temporary one, so asset addresses resolve to files
    // written here.
    Velmo::Testing::EnvVar package("VELMO_PACKAGE_DIR", dir.Str());
    std::filesystem::create_directories(dir.Path() / "A");
    {
        // The stream closes at the end of this block, which puts the whole text on disk before the
        // first load.
        std::ofstream f(dir.Path() / "A" / "d.xaml");
        f << kHeader << R"(<SolidColorBrush x:Key="B" Color="#FF0000FF"/>
          <StaticResource x:Key="Alias" ResourceKey="B"/>
          <ResourceDictionary.ThemeDictionaries>
            <ResourceDictionary x:Key="Light"><StaticResource x:Key="T" ResourceKey="B"/></ResourceDictionary>
          </ResourceDictionary.ThemeDictionaries></ResourceDictionary>)";
    }
    auto first = XamlReader::LoadDictionary("ms-appx:///A/d.xaml");
    auto second = XamlReader::LoadDictionary("ms-appx:///A/d.xaml");
    // Pointers are compared: equal markup, but separate brush objects for each load, so changing
    // one copy leaves the other alone.
    EXPECT_NE(first->Lookup("B"), second->Lookup("B"));
    // Within one copy an alias gives the very same object, also from a theme dictionary that
    // refers to the outer one.
    EXPECT_EQ(first->Lookup("Alias"), first->Lookup("B"));
    EXPECT_EQ(first->Lookup("T", "Light"), first->Lookup("B"));
    std::filesystem::remove(dir.Path() / "A" / "d.xaml");  // the parse is kept
    EXPECT_NO_THROW(XamlReader::LoadDictionary("ms-appx:///A/d.xaml"));
    XamlReader::ClearCacheForTesting();
    // With the kept parse gone the loader has to read the file, which was deleted above.
    EXPECT_THROW(XamlReader::LoadDictionary("ms-appx:///A/d.xaml"), MarkupError);
    // A path that climbs out of the package directory is refused, and so is a scheme other than
    // the package one.
    EXPECT_THROW(XamlReader::PackageFilePath("ms-appx:///../etc/passwd"), MarkupError);
    EXPECT_THROW(XamlReader::PackageFilePath("file:///etc/passwd"), MarkupError);
}

TEST(UIElement, LoadedOnceOnEnteringTheTreeUnderTheRoot) {
    Tree tree;
    auto panel = std::make_shared<StackPanel>();
    auto child = std::make_shared<TextBlock>();
    int loaded = 0;
    child->Loaded.Add([&](UIElement&, RoutedEventArgs&) { ++loaded; });
    panel->AppendChild(child);
    EXPECT_EQ(loaded, 0);  // not under a root yet
    tree.root->AppendChild(panel);
    // Adding the panel brings its existing child into the tree with it, although the child itself
    // was not touched.
    EXPECT_EQ(loaded, 1);
    tree.root->RemoveChildAt(0);
    tree.root->AppendChild(panel);
    // Leaving and entering again makes the child live once more without a second Loaded.
    EXPECT_EQ(loaded, 1);
    // The child still belongs to the first panel and must be removed there before another can take
    // it.
    EXPECT_THROW(std::make_shared<StackPanel>()->AppendChild(child), std::logic_error);
}

TEST(RoutedEvents, BubbleUntilHandled) {
    Tree tree;
    auto button = std::make_shared<Button>();
    auto text = std::make_shared<TextBlock>();
    // Content makes the text a visual child of the button, giving the route text, button, grid.
    button->Content(text);
    tree.root->AppendChild(button);
    std::vector<std::string> route;
    for (UIElement* e : std::initializer_list<UIElement*>{text.get(), button.get(), tree.root.get()}) {
        e->PointerEntered.Add([&route](UIElement& s, PointerRoutedEventArgs&) { route.emplace_back(s.TypeName()); });
        e->PointerPressed.Add([&route](UIElement& s, PointerRoutedEventArgs&) {
            route.push_back(std::string(s.TypeName()) + " pressed");
        });
    }
    int clicks = 0;
    button->Click.Add([&](UIElement&, RoutedEventArgs&) { ++clicks; });
    Input::PointerEnter(*text, {3, 4, 7});
    Input::Press(*text, {3, 4, 7});  // the button handles the press
    Input::Release(*text, {3, 4, 7});
    // Entering is handled by nobody and reaches all three. The press runs the text's handlers,
    // then the button's class handler marks it handled, so neither the button's own PointerPressed
    // handlers nor the grid see it.
    EXPECT_EQ(route, (std::vector<std::string>{"TextBlock", "Button", "Grid", "TextBlock pressed"}));
    EXPECT_EQ(clicks, 1);
    // The button no longer holds the pointer once it is released.
    EXPECT_TRUE(button->PointerCaptures().empty());
    Input::Press(*button, {});
    // Cancelling ends the press, so the release that follows does not count as a click.
    Input::Cancel(*button, {});
    Input::Release(*button, {});
    EXPECT_EQ(clicks, 1);
    button->ClickMode(ClickMode::Hover);
    // In Hover mode entering alone clicks, with no press or release.
    Input::PointerEnter(*button, {});
    EXPECT_EQ(clicks, 2);
    button->IsEnabled(false);
    // Simulated input refuses a disabled control with an exception instead of silently doing
    // nothing.
    EXPECT_THROW(Input::Click(*button), std::invalid_argument);
}

TEST(Controls, ToggleStatesRadioGroupsAndRanges) {
    Tree tree;
    auto check = std::make_shared<CheckBox>();
    check->IsThreeState(true);
    std::vector<std::optional<bool>> states;
    for (int i = 0; i < 3; ++i) {
        Input::Click(*check);
        states.push_back(check->IsChecked());
    }
    // One full cycle of three clicks: checked, indeterminate, unchecked.
    EXPECT_EQ(states, (std::vector<std::optional<bool>>{true, std::nullopt, false}));

    // Grouped radios under one root, ungrouped ones among siblings.
    auto left = std::make_shared<StackPanel>(), right = std::make_shared<StackPanel>();
    auto a = std::make_shared<RadioButton>(), b = std::make_shared<RadioButton>();
    auto c = std::make_shared<RadioButton>(), d = std::make_shared<RadioButton>();
    // The two share a group name but sit in different panels, which shows that a named group spans
    // the root.
    a->GroupName("g");
    b->GroupName("g");
    left->AppendChild(a);
    right->AppendChild(b);
    left->AppendChild(c);
    right->AppendChild(d);
    tree.root->AppendChild(left);
    tree.root->AppendChild(right);
    a->IsChecked(true);
    c->IsChecked(true);
    // Ungrouped and in another panel than c, so checking this one leaves c checked.
    d->IsChecked(true);
    Input::Click(*b);
    EXPECT_EQ(a->IsChecked(), false);
    EXPECT_EQ(b->IsChecked(), true);
    EXPECT_EQ(c->IsChecked(), true);  // another parent: not its group
    EXPECT_EQ(d->IsChecked(), true);

    auto slider = std::make_shared<Slider>();
    // Out of range values are clamped, not refused: 150 becomes the maximum of 100, and lowering
    // the maximum to 50 pulls the stored value down with it.
    slider->Value(150);
    EXPECT_EQ(slider->Value(), 100);
    slider->Maximum(50);
    EXPECT_EQ(slider->Value(), 50);

    auto combo = std::make_shared<ComboBox>();
    combo->AppendItem(std::make_shared<ComboBoxItem>());
    // With one item the valid indexes are 0 and -1, the latter meaning no selection; both
    // neighbours of that range throw.
    EXPECT_THROW(combo->SelectedIndex(1), std::invalid_argument);
    EXPECT_THROW(combo->SelectedIndex(-2), std::invalid_argument);
    int selections = 0;
    combo->SelectionChanged.Add([&](UIElement&, SelectionChangedEventArgs&) { ++selections; });
    Input::Select(*combo, 0);
    combo->ClearItems();
    EXPECT_EQ(combo->SelectedIndex(), -1);
    // One change for selecting the item and one for losing the selection when the items are
    // cleared.
    EXPECT_EQ(selections, 2);
}

TEST(Controls, ALinkWithAnAddressAsksTheLauncherToOpenItOnClick) {
    Tree tree;
    // The launcher records requests for the whole process, so earlier ones are dropped before
    // counting.
    WinRT::Launcher::ResetForTesting();
    auto link = std::make_shared<HyperlinkButton>();
    tree.root->AppendChild(link);
    int clicks = 0;
    link->Click.Add([&](UIElement&, RoutedEventArgs&) { ++clicks; });
    Input::Click(*link);  // no address: nothing to open
    link->NavigateUri("https://example.com/privacy");
    Input::Click(*link);
    // A text that is not an address still allows the click but produces no request.
    link->NavigateUri("not an address");
    Input::Click(*link);
    // Click is raised in the three cases; only the valid address reaches the launcher.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(WinRT::Launcher::Requests(), (std::vector<std::string>{"https://example.com/privacy"}));
    WinRT::Launcher::ResetForTesting();
}

TEST(Flyouts, AButtonOpensItsFlyoutOnClickAndLightDismissClosesIt) {
    Tree tree;
    auto button = std::make_shared<Button>();
    auto menu = std::make_shared<MenuFlyout>();
    auto item = std::make_shared<MenuFlyoutItem>();
    item->Text("One");
    menu->AppendItem(item);
    button->Flyout(menu);
    tree.root->AppendChild(button);
    std::vector<std::string> events;
    menu->Opened.Add([&](FlyoutBase&) { events.emplace_back("opened"); });
    menu->Closed.Add([&](FlyoutBase&) { events.emplace_back("closed"); });
    item->Click.Add([&](UIElement&, RoutedEventArgs&) { events.emplace_back("item"); });
    Input::Click(*button);
    EXPECT_TRUE(menu->IsOpen());
    // The item was never added to the root's children: opening the menu is what loads it.
    EXPECT_TRUE(item->IsLoaded());
    Input::Click(*item);  // a menu item closes its menu
    EXPECT_FALSE(menu->IsOpen());
    Input::Click(*button);
    Input::Dismiss(*button);
    // Nothing is open any more, and dismissing nothing is an error.
    EXPECT_THROW(Input::Dismiss(*button), std::invalid_argument);
    // The first cycle closes through the item, whose Click comes before Closed; the second closes
    // by dismissal and has no item event.
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "item", "closed", "opened", "closed"}));
    EXPECT_EQ(EnumParseIgnoreCase<FlyoutPlacementMode>("bottomedgealignedleft"),
              FlyoutPlacementMode::BottomEdgeAlignedLeft);
    // A number is accepted when a member has it: 13 is the last placement, so 14 finds none.
    EXPECT_EQ(EnumParseIgnoreCase<FlyoutPlacementMode>("13"), FlyoutPlacementMode::Auto);
    EXPECT_EQ(EnumParseIgnoreCase<FlyoutPlacementMode>("14"), std::nullopt);
}

TEST(TreeDescription, ShowsLocalValuesStructureAndFindsByRefAndName) {
    Tree tree;
    auto button = std::make_shared<Button>();
    button->Name("ok");
    // 127 is 0x7F, which gives the last two digits expected of the description below.
    button->Background(std::make_shared<SolidColorBrush>(Color{255, 0, 255, 127}));
    button->TabNavigation(KeyboardNavigationMode::Cycle);
    button->Content("Save");
    auto flyout = std::make_shared<Flyout>();
    auto inner = std::make_shared<TextBlock>();
    inner->Name("inner");
    flyout->Content(inner);
    button->Flyout(flyout);
    tree.root->AppendChild(button);
    // The button is the root's only child, so index 0 is its node.
    auto node = DescribeElement(*tree.root)["children"][0];
    EXPECT_EQ(node["type"], "Button");
    EXPECT_EQ(node["name"], "ok");
    EXPECT_EQ(node["props"]["Background"], "#FF00FF7F");
    // Enumeration values are described by member name, not by number.
    EXPECT_EQ(node["props"]["TabNavigation"], "Cycle");
    EXPECT_EQ(node["content"], "Save");
    EXPECT_EQ(node["visualState"], "Normal");
    EXPECT_EQ(node["flyout"]["content"]["type"], "TextBlock");
    // No style was set, so this is the root of the platform's own button template.
    EXPECT_EQ(node["template"]["type"], "ContentPresenter");
    // The flyout was never opened, yet it and its content are found: the search follows the
    // button's flyout as well as its visual children.
    EXPECT_EQ(FindByRef(*tree.root, flyout->Ref()), flyout);
    EXPECT_EQ(FindByName(*tree.root, "inner"), inner);
    EXPECT_EQ(FindByName(*tree.root, "nobody"), nullptr);
}
