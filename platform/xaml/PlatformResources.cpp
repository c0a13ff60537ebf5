// The platform's theme resources (Light and Dark brushes under the keys the controls' templates use, from a
// table) and the default style of each control (markup, read once). The colours stand in for the platform's own.
#include "platform/xaml/FrameworkElement.h"
#include "platform/xaml/Markup.h"

namespace Velmo::Platform::Xaml {

namespace {
// The theme brushes: key, Light colour, Dark colour.
struct ThemeBrush {
    // The name that a ThemeResource reference in the markup below uses to find the brush. One key
    // serves both themes, because the same text is inserted into the Light and the Dark
    // dictionary. The link is by spelling alone and the compiler can't check it, so a key that the
    // markup refers to has to be renamed in both places. ButtonBackground, for instance, is named
    // by the Background setter of the Button style.
    const char* key;
    // Colour text with alpha first, then red, green and blue, two hex digits each. In "#33000000"
    // the alpha is 0x33, or 51 of 255, which is black at 20 percent, while "#00FFFFFF" has zero
    // alpha and paints nothing whatever its other digits say. It stays plain text until
    // PlatformResources() turns it into a brush.
    const char* light;
    // Written out for each row because it can't be worked out from the light colour. Many rows
    // keep the alpha and swap black for white, as "#33000000" and "#33FFFFFF" do, but the accent
    // rows pair "#FF0078D7" with "#FF429CE3", and the flyout backgrounds pair "#FFF2F2F2" with
    // "#FF2B2B2B". Changing one column therefore calls for a look at the other.
    const char* dark;
};
// The end of a key tells the state it serves: PointerOver, Pressed or Disabled, with no ending for
// the resting look. In the Light column a Button's background goes from alpha 0x33 at rest to 0x22
// under the pointer and 0x44 when pressed, while its text drops from 0xFF to 0x99, or 60 percent.
// No key appears twice, so the order of rows carries no meaning. A row by itself changes nothing
// on screen; a setter or a part in the markup has to refer to its key.
constexpr ThemeBrush kThemeBrushes[] = {
    {"ButtonBackground", "#33000000", "#33FFFFFF"},
    {"ButtonBackgroundPointerOver", "#22000000", "#22FFFFFF"},
    {"ButtonBackgroundPressed", "#44000000", "#44FFFFFF"},
    {"ButtonBackgroundDisabled", "#33000000", "#33FFFFFF"},
    {"ButtonForeground", "#FF000000", "#FFFFFFFF"},
    {"ButtonForegroundPointerOver", "#FF000000", "#FFFFFFFF"},
    {"ButtonForegroundPressed", "#99000000", "#99FFFFFF"},
    {"ButtonForegroundDisabled", "#66000000", "#66FFFFFF"},
    {"ButtonBorderBrush", "#00000000", "#00FFFFFF"},
    {"ButtonBorderBrushPointerOver", "#66000000", "#66FFFFFF"},
    {"ButtonBorderBrushPressed", "#00000000", "#00FFFFFF"},
    {"ButtonBorderBrushDisabled", "#00000000", "#00FFFFFF"},
    {"AppBarButtonBackground", "#00FFFFFF", "#00000000"},
    {"AppBarButtonBackgroundPointerOver", "#19000000", "#19FFFFFF"},
    {"AppBarButtonBackgroundPressed", "#33000000", "#33FFFFFF"},
    {"AppBarButtonBackgroundDisabled", "#00FFFFFF", "#00000000"},
    {"AppBarButtonForeground", "#E4000000", "#E4FFFFFF"},
    {"AppBarButtonForegroundPointerOver", "#E4000000", "#E4FFFFFF"},
    {"AppBarButtonForegroundPressed", "#99000000", "#99FFFFFF"},
    {"AppBarButtonForegroundDisabled", "#5C000000", "#5CFFFFFF"},
    {"HyperlinkButtonBackground", "#00FFFFFF", "#00000000"},
    {"HyperlinkButtonForeground", "#FF0063B1", "#FF99EBFF"},
    {"HyperlinkButtonForegroundPointerOver", "#FF004E8C", "#FFCCF5FF"},
    {"HyperlinkButtonForegroundPressed", "#99000000", "#99FFFFFF"},
    {"HyperlinkButtonForegroundDisabled", "#66000000", "#66FFFFFF"},
    {"CheckBoxForegroundUnchecked", "#FF000000", "#FFFFFFFF"},
    {"CheckBoxForegroundUncheckedPointerOver", "#FF000000", "#FFFFFFFF"},
    {"CheckBoxForegroundUncheckedPressed", "#FF000000", "#FFFFFFFF"},
    {"CheckBoxForegroundUncheckedDisabled", "#66000000", "#66FFFFFF"},
    {"CheckBoxCheckBackgroundStrokeUnchecked", "#CC000000", "#CCFFFFFF"},
    {"CheckBoxCheckBackgroundFillChecked", "#FF0078D7", "#FF429CE3"},
    {"CheckBoxCheckGlyphForegroundChecked", "#FFFFFFFF", "#FF000000"},
    {"RadioButtonForeground", "#FF000000", "#FFFFFFFF"},
    {"RadioButtonForegroundPointerOver", "#FF000000", "#FFFFFFFF"},
    {"RadioButtonForegroundPressed", "#FF000000", "#FFFFFFFF"},
    {"RadioButtonForegroundDisabled", "#66000000", "#66FFFFFF"},
    {"RadioButtonOuterEllipseStroke", "#CC000000", "#CCFFFFFF"},
    {"RadioButtonOuterEllipseCheckedFill", "#FF0078D7", "#FF429CE3"},
    {"ToggleSwitchContentForeground", "#FF000000", "#FFFFFFFF"},
    {"ToggleSwitchFillOn", "#FF0078D7", "#FF429CE3"},
    {"ToggleSwitchFillOff", "#00FFFFFF", "#00000000"},
    {"ToggleSwitchStrokeOff", "#CC000000", "#CCFFFFFF"},
    {"ToggleSwitchFillOffPointerOver", "#0F000000", "#0FFFFFFF"},
    {"ToggleSwitchFillOffPressed", "#33000000", "#33FFFFFF"},
    {"ToggleSwitchFillOffDisabled", "#00FFFFFF", "#00000000"},
    {"ToggleSwitchStrokeOffDisabled", "#66000000", "#66FFFFFF"},
    {"SliderThumbBackground", "#FF0078D7", "#FF429CE3"},
    {"SliderThumbBackgroundPointerOver", "#FF171717", "#FFF2F2F2"},
    {"SliderThumbBackgroundPressed", "#FFCCCCCC", "#FF333333"},
    {"SliderThumbBackgroundDisabled", "#FFCCCCCC", "#FF333333"},
    {"SliderTrackFill", "#66000000", "#66FFFFFF"},
    {"SliderTrackFillPointerOver", "#99000000", "#99FFFFFF"},
    {"SliderTrackFillPressed", "#66000000", "#66FFFFFF"},
    {"SliderTrackFillDisabled", "#33000000", "#33FFFFFF"},
    {"SliderTrackValueFill", "#FF0078D7", "#FF429CE3"},
    {"SliderTrackValueFillDisabled", "#33000000", "#33FFFFFF"},
    {"ComboBoxBackground", "#66FFFFFF", "#66000000"},
    {"ComboBoxBackgroundPointerOver", "#99FFFFFF", "#99000000"},
    {"ComboBoxBackgroundPressed", "#33000000", "#33FFFFFF"},
    {"ComboBoxBackgroundDisabled", "#33000000", "#33FFFFFF"},
    {"ComboBoxForeground", "#FF000000", "#FFFFFFFF"},
    {"ComboBoxForegroundDisabled", "#66000000", "#66FFFFFF"},
    {"ComboBoxBorderBrush", "#66000000", "#66FFFFFF"},
    {"ComboBoxPlaceHolderForeground", "#99000000", "#99FFFFFF"},
    {"ComboBoxItemForeground", "#FF000000", "#FFFFFFFF"},
    {"FlyoutPresenterBackground", "#FFF2F2F2", "#FF2B2B2B"},
    {"MenuFlyoutPresenterBackground", "#FFF2F2F2", "#FF2B2B2B"},
    {"MenuFlyoutItemBackground", "#00FFFFFF", "#00000000"},
    {"MenuFlyoutItemBackgroundPointerOver", "#19000000", "#19FFFFFF"},
    {"MenuFlyoutItemBackgroundPressed", "#33000000", "#33FFFFFF"},
    {"MenuFlyoutItemBackgroundDisabled", "#00FFFFFF", "#00000000"},
    {"MenuFlyoutItemForeground", "#FF000000", "#FFFFFFFF"},
    {"MenuFlyoutItemForegroundPointerOver", "#FF000000", "#FFFFFFFF"},
    {"MenuFlyoutItemForegroundPressed", "#FF000000", "#FFFFFFFF"},
    {"MenuFlyoutItemForegroundDisabled", "#66000000", "#66FFFFFF"},
};

// Each style is tied to a control by TargetType and carries a template. TemplateBinding passes the
// control's own properties to named parts, and where a CommonStates group exists, its state
// setters override them. Normal is empty, so it adds no override. A Target is a part name, a dot
// and a property: in ComboBox's "Background.Background" the first word is the Border's x:Name.
// Renaming a part means changing its targets too, and code may also look a part up, as the
// NavigationView test does for the toggle button. The text ends at the first )XAML" sequence, so
// the markup can't contain one.
constexpr const char* kPlatformMarkup =
    R"XAML(<ResourceDictionary xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
                    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">
  <Style TargetType="Button">
    <Setter Property="Background" Value="{ThemeResource ButtonBackground}"/>
    <Setter Property="Foreground" Value="{ThemeResource ButtonForeground}"/>
    <Setter Property="BorderBrush" Value="{ThemeResource ButtonBorderBrush}"/>
    <Setter Property="BorderThickness" Value="1"/>
    <Setter Property="Padding" Value="8,5,8,6"/>
    <Setter Property="UseSystemFocusVisuals" Value="True"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="Button">
          <ContentPresenter x:Name="ContentPresenter" Background="{TemplateBinding Background}" Foreground="{TemplateBinding Foreground}" BorderBrush="{TemplateBinding BorderBrush}" BorderThickness="{TemplateBinding BorderThickness}" CornerRadius="{TemplateBinding CornerRadius}">
        <VisualStateManager.VisualStateGroups>
          <VisualStateGroup x:Name="CommonStates">
            <VisualState x:Name="Normal"/>
            <VisualState x:Name="PointerOver">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Background" Value="{ThemeResource ButtonBackgroundPointerOver}"/>
                <Setter Target="ContentPresenter.BorderBrush" Value="{ThemeResource ButtonBorderBrushPointerOver}"/>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource ButtonForegroundPointerOver}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Pressed">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Background" Value="{ThemeResource ButtonBackgroundPressed}"/>
                <Setter Target="ContentPresenter.BorderBrush" Value="{ThemeResource ButtonBorderBrushPressed}"/>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource ButtonForegroundPressed}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Disabled">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Background" Value="{ThemeResource ButtonBackgroundDisabled}"/>
                <Setter Target="ContentPresenter.BorderBrush" Value="{ThemeResource ButtonBorderBrushDisabled}"/>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource ButtonForegroundDisabled}"/>
              </VisualState.Setters>
            </VisualState>
          </VisualStateGroup>
        </VisualStateManager.VisualStateGroups>
          </ContentPresenter>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="AppBarButton">
    <Setter Property="Background" Value="{ThemeResource AppBarButtonBackground}"/>
    <Setter Property="Foreground" Value="{ThemeResource AppBarButtonForeground}"/>
    <Setter Property="UseSystemFocusVisuals" Value="True"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="AppBarButton">
          <ContentPresenter x:Name="ContentPresenter" Background="{TemplateBinding Background}" Foreground="{TemplateBinding Foreground}" BorderBrush="{TemplateBinding BorderBrush}" BorderThickness="{TemplateBinding BorderThickness}" CornerRadius="{TemplateBinding CornerRadius}">
        <VisualStateManager.VisualStateGroups>
          <VisualStateGroup x:Name="CommonStates">
            <VisualState x:Name="Normal"/>
            <VisualState x:Name="PointerOver">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Background" Value="{ThemeResource AppBarButtonBackgroundPointerOver}"/>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource AppBarButtonForegroundPointerOver}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Pressed">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Background" Value="{ThemeResource AppBarButtonBackgroundPressed}"/>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource AppBarButtonForegroundPressed}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Disabled">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Background" Value="{ThemeResource AppBarButtonBackgroundDisabled}"/>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource AppBarButtonForegroundDisabled}"/>
              </VisualState.Setters>
            </VisualState>
          </VisualStateGroup>
        </VisualStateManager.VisualStateGroups>
          </ContentPresenter>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="HyperlinkButton">
    <Setter Property="Background" Value="{ThemeResource HyperlinkButtonBackground}"/>
    <Setter Property="Foreground" Value="{ThemeResource HyperlinkButtonForeground}"/>
    <Setter Property="UseSystemFocusVisuals" Value="True"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="HyperlinkButton">
          <ContentPresenter x:Name="ContentPresenter" Background="{TemplateBinding Background}" Foreground="{TemplateBinding Foreground}">
        <VisualStateManager.VisualStateGroups>
          <VisualStateGroup x:Name="CommonStates">
            <VisualState x:Name="Normal"/>
            <VisualState x:Name="PointerOver">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource HyperlinkButtonForegroundPointerOver}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Pressed">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource HyperlinkButtonForegroundPressed}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Disabled">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource HyperlinkButtonForegroundDisabled}"/>
              </VisualState.Setters>
            </VisualState>
          </VisualStateGroup>
        </VisualStateManager.VisualStateGroups>
          </ContentPresenter>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="CheckBox">
    <Setter Property="UseSystemFocusVisuals" Value="True"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="CheckBox">
          <Grid x:Name="RootGrid" Background="{TemplateBinding Background}">
            <Border x:Name="NormalRectangle" BorderBrush="{ThemeResource CheckBoxCheckBackgroundStrokeUnchecked}" Background="{ThemeResource CheckBoxCheckBackgroundFillChecked}"/>
            <ContentPresenter x:Name="ContentPresenter" Foreground="{ThemeResource CheckBoxForegroundUnchecked}"/>
        <VisualStateManager.VisualStateGroups>
          <VisualStateGroup x:Name="CommonStates">
            <VisualState x:Name="Normal"/>
            <VisualState x:Name="PointerOver">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource CheckBoxForegroundUncheckedPointerOver}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Pressed">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource CheckBoxForegroundUncheckedPressed}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Disabled">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource CheckBoxForegroundUncheckedDisabled}"/>
              </VisualState.Setters>
            </VisualState>
          </VisualStateGroup>
        </VisualStateManager.VisualStateGroups>
          </Grid>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="RadioButton">
    <Setter Property="UseSystemFocusVisuals" Value="True"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="RadioButton">
          <Grid x:Name="RootGrid" Background="{TemplateBinding Background}">
            <Border x:Name="OuterEllipse" BorderBrush="{ThemeResource RadioButtonOuterEllipseStroke}" Background="{ThemeResource RadioButtonOuterEllipseCheckedFill}"/>
            <ContentPresenter x:Name="ContentPresenter" Foreground="{ThemeResource RadioButtonForeground}"/>
        <VisualStateManager.VisualStateGroups>
          <VisualStateGroup x:Name="CommonStates">
            <VisualState x:Name="Normal"/>
            <VisualState x:Name="PointerOver">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource RadioButtonForegroundPointerOver}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Pressed">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource RadioButtonForegroundPressed}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Disabled">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource RadioButtonForegroundDisabled}"/>
              </VisualState.Setters>
            </VisualState>
          </VisualStateGroup>
        </VisualStateManager.VisualStateGroups>
          </Grid>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="ToggleSwitch">
    <Setter Property="UseSystemFocusVisuals" Value="True"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="ToggleSwitch">
          <Grid x:Name="RootGrid" Background="{TemplateBinding Background}">
            <Border x:Name="OuterBorder" Background="{ThemeResource ToggleSwitchFillOff}" BorderBrush="{ThemeResource ToggleSwitchStrokeOff}"/>
            <Border x:Name="SwitchKnobBounds" Background="{ThemeResource ToggleSwitchFillOn}"/>
            <ContentPresenter x:Name="ContentPresenter" Foreground="{ThemeResource ToggleSwitchContentForeground}"/>
        <VisualStateManager.VisualStateGroups>
          <VisualStateGroup x:Name="CommonStates">
            <VisualState x:Name="Normal"/>
            <VisualState x:Name="PointerOver">
              <VisualState.Setters>
                <Setter Target="OuterBorder.Background" Value="{ThemeResource ToggleSwitchFillOffPointerOver}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Pressed">
              <VisualState.Setters>
                <Setter Target="OuterBorder.Background" Value="{ThemeResource ToggleSwitchFillOffPressed}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Disabled">
              <VisualState.Setters>
                <Setter Target="OuterBorder.Background" Value="{ThemeResource ToggleSwitchFillOffDisabled}"/>
                <Setter Target="OuterBorder.BorderBrush" Value="{ThemeResource ToggleSwitchStrokeOffDisabled}"/>
              </VisualState.Setters>
            </VisualState>
          </VisualStateGroup>
        </VisualStateManager.VisualStateGroups>
          </Grid>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="Slider">
    <Setter Property="UseSystemFocusVisuals" Value="True"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="Slider">
          <Grid x:Name="SliderContainer" Background="{TemplateBinding Background}">
            <Rectangle x:Name="HorizontalTrackRect" Fill="{ThemeResource SliderTrackFill}"/>
            <Rectangle x:Name="HorizontalDecreaseRect" Fill="{ThemeResource SliderTrackValueFill}"/>
            <Border x:Name="HorizontalThumb" Background="{ThemeResource SliderThumbBackground}"/>
        <VisualStateManager.VisualStateGroups>
          <VisualStateGroup x:Name="CommonStates">
            <VisualState x:Name="Normal"/>
            <VisualState x:Name="PointerOver">
              <VisualState.Setters>
                <Setter Target="HorizontalThumb.Background" Value="{ThemeResource SliderThumbBackgroundPointerOver}"/>
                <Setter Target="HorizontalTrackRect.Fill" Value="{ThemeResource SliderTrackFillPointerOver}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Pressed">
              <VisualState.Setters>
                <Setter Target="HorizontalThumb.Background" Value="{ThemeResource SliderThumbBackgroundPressed}"/>
                <Setter Target="HorizontalTrackRect.Fill" Value="{ThemeResource SliderTrackFillPressed}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Disabled">
              <VisualState.Setters>
                <Setter Target="HorizontalThumb.Background" Value="{ThemeResource SliderThumbBackgroundDisabled}"/>
                <Setter Target="HorizontalTrackRect.Fill" Value="{ThemeResource SliderTrackFillDisabled}"/>
                <Setter Target="HorizontalDecreaseRect.Fill" Value="{ThemeResource SliderTrackValueFillDisabled}"/>
              </VisualState.Setters>
            </VisualState>
          </VisualStateGroup>
        </VisualStateManager.VisualStateGroups>
          </Grid>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="ComboBox">
    <Setter Property="Background" Value="{ThemeResource ComboBoxBackground}"/>
    <Setter Property="Foreground" Value="{ThemeResource ComboBoxForeground}"/>
    <Setter Property="BorderBrush" Value="{ThemeResource ComboBoxBorderBrush}"/>
    <Setter Property="BorderThickness" Value="1"/>
    <Setter Property="UseSystemFocusVisuals" Value="True"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="ComboBox">
          <Grid x:Name="LayoutRoot">
            <Border x:Name="Background" Background="{TemplateBinding Background}" BorderBrush="{TemplateBinding BorderBrush}" BorderThickness="{TemplateBinding BorderThickness}"/>
            <ContentPresenter x:Name="ContentPresenter" Foreground="{TemplateBinding Foreground}"/>
        <VisualStateManager.VisualStateGroups>
          <VisualStateGroup x:Name="CommonStates">
            <VisualState x:Name="Normal"/>
            <VisualState x:Name="PointerOver">
              <VisualState.Setters>
                <Setter Target="Background.Background" Value="{ThemeResource ComboBoxBackgroundPointerOver}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Pressed">
              <VisualState.Setters>
                <Setter Target="Background.Background" Value="{ThemeResource ComboBoxBackgroundPressed}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Disabled">
              <VisualState.Setters>
                <Setter Target="Background.Background" Value="{ThemeResource ComboBoxBackgroundDisabled}"/>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource ComboBoxForegroundDisabled}"/>
              </VisualState.Setters>
            </VisualState>
          </VisualStateGroup>
        </VisualStateManager.VisualStateGroups>
          </Grid>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="MenuFlyoutItem">
    <Setter Property="Background" Value="{ThemeResource MenuFlyoutItemBackground}"/>
    <Setter Property="Foreground" Value="{ThemeResource MenuFlyoutItemForeground}"/>
    <Setter Property="UseSystemFocusVisuals" Value="True"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="MenuFlyoutItem">
          <ContentPresenter x:Name="ContentPresenter" Background="{TemplateBinding Background}" Foreground="{TemplateBinding Foreground}" BorderBrush="{TemplateBinding BorderBrush}" BorderThickness="{TemplateBinding BorderThickness}" CornerRadius="{TemplateBinding CornerRadius}">
        <VisualStateManager.VisualStateGroups>
          <VisualStateGroup x:Name="CommonStates">
            <VisualState x:Name="Normal"/>
            <VisualState x:Name="PointerOver">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Background" Value="{ThemeResource MenuFlyoutItemBackgroundPointerOver}"/>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource MenuFlyoutItemForegroundPointerOver}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Pressed">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Background" Value="{ThemeResource MenuFlyoutItemBackgroundPressed}"/>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource MenuFlyoutItemForegroundPressed}"/>
              </VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Disabled">
              <VisualState.Setters>
                <Setter Target="ContentPresenter.Background" Value="{ThemeResource MenuFlyoutItemBackgroundDisabled}"/>
                <Setter Target="ContentPresenter.Foreground" Value="{ThemeResource MenuFlyoutItemForegroundDisabled}"/>
              </VisualState.Setters>
            </VisualState>
          </VisualStateGroup>
        </VisualStateManager.VisualStateGroups>
          </ContentPresenter>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="NavigationView">
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="NavigationView">
          <Grid x:Name="RootGrid">
            <Button x:Name="TogglePaneButton" Style="{TemplateBinding PaneToggleButtonStyle}"/>
          </Grid>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="FlyoutPresenter">
    <Setter Property="Background" Value="{ThemeResource FlyoutPresenterBackground}"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="FlyoutPresenter">
          <Border x:Name="Presenter" Background="{TemplateBinding Background}" BorderBrush="{TemplateBinding BorderBrush}" BorderThickness="{TemplateBinding BorderThickness}" CornerRadius="{TemplateBinding CornerRadius}"/>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
  <Style TargetType="MenuFlyoutPresenter">
    <Setter Property="Background" Value="{ThemeResource MenuFlyoutPresenterBackground}"/>
    <Setter Property="Template">
      <Setter.Value>
        <ControlTemplate TargetType="MenuFlyoutPresenter">
          <Border x:Name="Presenter" Background="{TemplateBinding Background}" BorderBrush="{TemplateBinding BorderBrush}" BorderThickness="{TemplateBinding BorderThickness}" CornerRadius="{TemplateBinding CornerRadius}"/>
        </ControlTemplate>
      </Setter.Value>
    </Setter>
  </Style>
</ResourceDictionary>
)XAML";
}  // namespace

// Gives every caller the same dictionary, which is built on the first call and kept for the rest
// of the process. The reference isn't const, so whatever a caller inserts or replaces is seen by
// all later callers. The language guards the building against concurrent first calls, but this
// function takes no lock for use of the dictionary afterwards.
ResourceDictionary& PlatformResources() {
    // The lambda runs once, when control first gets here, and other threads arriving meanwhile
    // wait for it. If anything inside throws, the static stays uninitialised and the next call
    // builds everything again from the start. Nothing called from the lambda may call
    // PlatformResources() itself, because entering the initialisation again on the same thread is
    // undefined behaviour. The static is a raw pointer, so no destructor runs for it at exit and
    // objects torn down late can still reach the dictionary.
    static auto* resources = [] {
        // The styles come first, and the parsed dictionary then becomes the owner of the two theme
        // dictionaries. While the markup is being read no brush from the table exists yet, so a
        // reference such as {ThemeResource ButtonBackground} can't get its brush from here during
        // the parse; it has to be looked up after this function has finished its work. Keep that
        // in mind before making the parser resolve such references at once.
        auto dictionary = XamlReader::ParseDictionary(kPlatformMarkup, "the platform's resources", true);
        // The themes get a dictionary each because they use identical keys; in a single one, the
        // light and dark brushes for ButtonBackground would compete for the same name. Both are
        // filled now, whichever theme is in use, so no colour text has to be parsed when the other
        // theme is needed.
        auto light = std::make_shared<ResourceDictionary>();
        // Filled by the same loop as the light one, so the two hold the same set of keys. A lookup
        // that succeeds in one theme therefore has a counterpart in the other, as long as new
        // brushes are added through the table and not to one dictionary alone.
        auto dark = std::make_shared<ResourceDictionary>();
        // One pass fills both themes. The row for SliderTrackFill, for example, puts a brush of
        // "#66000000" into light and one of "#66FFFFFF" into dark, both under that key. The loop
        // takes its length from the array, so a new row needs no count to be changed. The rows are
        // only read, by reference.
        for (const auto& b : kThemeBrushes) {
            // Each row makes a brush object of its own, even where colours are equal:
            // ButtonForeground and ButtonForegroundPointerOver are both "#FF000000" in this theme,
            // yet they are two objects with different reference numbers. The dictionary thus holds
            // one brush for each key, and changing that object in place would show up wherever the
            // same pointer is held. To give one control another colour, use a new brush instead of
            // altering this one.
            light->Insert(b.key, std::make_shared<SolidColorBrush>(Color::Parse(b.light)));
            // The key is the one used for light, and only the colour column differs. Keeping the
            // two inserts side by side in one loop body is what keeps the themes in step: a
            // condition that skipped one of them would leave a key that resolves in one theme and
            // is absent from the other.
            dark->Insert(b.key, std::make_shared<SolidColorBrush>(Color::Parse(b.dark)));
        }
        // The theme is chosen by this exact string, so the spelling has to match what the lookup
        // asks for. The markup above declares no theme dictionaries of its own, so this entry
        // replaces nothing that was parsed. The brushes go in here and not among the styles
        // because an entry in the main dictionary would be the same for both themes.
        dictionary->ThemeDictionaries()["Light"] = light;
        // With this the dictionary is complete: styles at the top level, and two theme
        // dictionaries below it. Light and Dark are the only themes registered here; a further one
        // would need its own column in the table, its own dictionary filled in the loop and its
        // own assignment next to these. All of that has to happen before the return, so that no
        // caller sees a half-filled dictionary.
        dictionary->ThemeDictionaries()["Dark"] = dark;
        // What goes on the heap is the shared pointer, not the dictionary itself. Since that
        // pointer is never deleted, it holds one reference for the whole process, and the
        // dictionary can't be freed when other owners come and go. Keeping it under a shared
        // pointer also lets code that needs shared ownership of the dictionary obtain it. The move
        // passes on the local's reference without adding a second one.
        return new ResourceDictionaryPtr(std::move(dictionary));
    }();
    // The first star goes from the static to the shared pointer, the second from there to the
    // dictionary. No null check is needed for the static, since it is set only by a new that
    // either yields an object or throws. The reference stays good until the process ends, so
    // callers may keep it; copying the dictionary would cut them off from later changes.
    return **resources;
}

}  // namespace Velmo::Platform::Xaml
