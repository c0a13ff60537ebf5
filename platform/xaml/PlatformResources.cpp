// The platform's theme resources (Light and Dark brushes under the keys the controls' templates use) and
// the default style of each control, as markup read once. The colours stand in for the platform's own.
#include "platform/xaml/FrameworkElement.h"
#include "platform/xaml/Markup.h"

namespace Velmo::Platform::Xaml {

namespace {
constexpr const char* kPlatformMarkup =
    R"XAML(<ResourceDictionary xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
                    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">
  <ResourceDictionary.ThemeDictionaries>
    <ResourceDictionary x:Key="Light">
      <SolidColorBrush x:Key="ButtonBackground" Color="#33000000"/>
      <SolidColorBrush x:Key="ButtonBackgroundPointerOver" Color="#22000000"/>
      <SolidColorBrush x:Key="ButtonBackgroundPressed" Color="#44000000"/>
      <SolidColorBrush x:Key="ButtonBackgroundDisabled" Color="#33000000"/>
      <SolidColorBrush x:Key="ButtonForeground" Color="#FF000000"/>
      <SolidColorBrush x:Key="ButtonForegroundPointerOver" Color="#FF000000"/>
      <SolidColorBrush x:Key="ButtonForegroundPressed" Color="#99000000"/>
      <SolidColorBrush x:Key="ButtonForegroundDisabled" Color="#66000000"/>
      <SolidColorBrush x:Key="ButtonBorderBrush" Color="#00000000"/>
      <SolidColorBrush x:Key="ButtonBorderBrushPointerOver" Color="#66000000"/>
      <SolidColorBrush x:Key="ButtonBorderBrushPressed" Color="#00000000"/>
      <SolidColorBrush x:Key="ButtonBorderBrushDisabled" Color="#00000000"/>
      <SolidColorBrush x:Key="AppBarButtonBackground" Color="#00FFFFFF"/>
      <SolidColorBrush x:Key="AppBarButtonBackgroundPointerOver" Color="#19000000"/>
      <SolidColorBrush x:Key="AppBarButtonBackgroundPressed" Color="#33000000"/>
      <SolidColorBrush x:Key="AppBarButtonBackgroundDisabled" Color="#00FFFFFF"/>
      <SolidColorBrush x:Key="AppBarButtonForeground" Color="#E4000000"/>
      <SolidColorBrush x:Key="AppBarButtonForegroundPointerOver" Color="#E4000000"/>
      <SolidColorBrush x:Key="AppBarButtonForegroundPressed" Color="#99000000"/>
      <SolidColorBrush x:Key="AppBarButtonForegroundDisabled" Color="#5C000000"/>
      <SolidColorBrush x:Key="HyperlinkButtonBackground" Color="#00FFFFFF"/>
      <SolidColorBrush x:Key="HyperlinkButtonForeground" Color="#FF0063B1"/>
      <SolidColorBrush x:Key="HyperlinkButtonForegroundPointerOver" Color="#FF004E8C"/>
      <SolidColorBrush x:Key="HyperlinkButtonForegroundPressed" Color="#99000000"/>
      <SolidColorBrush x:Key="HyperlinkButtonForegroundDisabled" Color="#66000000"/>
      <SolidColorBrush x:Key="CheckBoxForegroundUnchecked" Color="#FF000000"/>
      <SolidColorBrush x:Key="CheckBoxForegroundUncheckedPointerOver" Color="#FF000000"/>
      <SolidColorBrush x:Key="CheckBoxForegroundUncheckedPressed" Color="#FF000000"/>
      <SolidColorBrush x:Key="CheckBoxForegroundUncheckedDisabled" Color="#66000000"/>
      <SolidColorBrush x:Key="CheckBoxCheckBackgroundStrokeUnchecked" Color="#CC000000"/>
      <SolidColorBrush x:Key="CheckBoxCheckBackgroundFillChecked" Color="#FF0078D7"/>
      <SolidColorBrush x:Key="CheckBoxCheckGlyphForegroundChecked" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="RadioButtonForeground" Color="#FF000000"/>
      <SolidColorBrush x:Key="RadioButtonForegroundPointerOver" Color="#FF000000"/>
      <SolidColorBrush x:Key="RadioButtonForegroundPressed" Color="#FF000000"/>
      <SolidColorBrush x:Key="RadioButtonForegroundDisabled" Color="#66000000"/>
      <SolidColorBrush x:Key="RadioButtonOuterEllipseStroke" Color="#CC000000"/>
      <SolidColorBrush x:Key="RadioButtonOuterEllipseCheckedFill" Color="#FF0078D7"/>
      <SolidColorBrush x:Key="ToggleSwitchContentForeground" Color="#FF000000"/>
      <SolidColorBrush x:Key="ToggleSwitchFillOn" Color="#FF0078D7"/>
      <SolidColorBrush x:Key="ToggleSwitchFillOff" Color="#00FFFFFF"/>
      <SolidColorBrush x:Key="ToggleSwitchStrokeOff" Color="#CC000000"/>
      <SolidColorBrush x:Key="ToggleSwitchFillOffPointerOver" Color="#0F000000"/>
      <SolidColorBrush x:Key="ToggleSwitchFillOffPressed" Color="#33000000"/>
      <SolidColorBrush x:Key="ToggleSwitchFillOffDisabled" Color="#00FFFFFF"/>
      <SolidColorBrush x:Key="ToggleSwitchStrokeOffDisabled" Color="#66000000"/>
      <SolidColorBrush x:Key="SliderThumbBackground" Color="#FF0078D7"/>
      <SolidColorBrush x:Key="SliderThumbBackgroundPointerOver" Color="#FF171717"/>
      <SolidColorBrush x:Key="SliderThumbBackgroundPressed" Color="#FFCCCCCC"/>
      <SolidColorBrush x:Key="SliderThumbBackgroundDisabled" Color="#FFCCCCCC"/>
      <SolidColorBrush x:Key="SliderTrackFill" Color="#66000000"/>
      <SolidColorBrush x:Key="SliderTrackFillPointerOver" Color="#99000000"/>
      <SolidColorBrush x:Key="SliderTrackFillPressed" Color="#66000000"/>
      <SolidColorBrush x:Key="SliderTrackFillDisabled" Color="#33000000"/>
      <SolidColorBrush x:Key="SliderTrackValueFill" Color="#FF0078D7"/>
      <SolidColorBrush x:Key="SliderTrackValueFillDisabled" Color="#33000000"/>
      <SolidColorBrush x:Key="ComboBoxBackground" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="ComboBoxBackgroundPointerOver" Color="#99FFFFFF"/>
      <SolidColorBrush x:Key="ComboBoxBackgroundPressed" Color="#33000000"/>
      <SolidColorBrush x:Key="ComboBoxBackgroundDisabled" Color="#33000000"/>
      <SolidColorBrush x:Key="ComboBoxForeground" Color="#FF000000"/>
      <SolidColorBrush x:Key="ComboBoxForegroundDisabled" Color="#66000000"/>
      <SolidColorBrush x:Key="ComboBoxBorderBrush" Color="#66000000"/>
      <SolidColorBrush x:Key="ComboBoxPlaceHolderForeground" Color="#99000000"/>
      <SolidColorBrush x:Key="ComboBoxItemForeground" Color="#FF000000"/>
      <SolidColorBrush x:Key="FlyoutPresenterBackground" Color="#FFF2F2F2"/>
      <SolidColorBrush x:Key="MenuFlyoutPresenterBackground" Color="#FFF2F2F2"/>
      <SolidColorBrush x:Key="MenuFlyoutItemBackground" Color="#00FFFFFF"/>
      <SolidColorBrush x:Key="MenuFlyoutItemBackgroundPointerOver" Color="#19000000"/>
      <SolidColorBrush x:Key="MenuFlyoutItemBackgroundPressed" Color="#33000000"/>
      <SolidColorBrush x:Key="MenuFlyoutItemBackgroundDisabled" Color="#00FFFFFF"/>
      <SolidColorBrush x:Key="MenuFlyoutItemForeground" Color="#FF000000"/>
      <SolidColorBrush x:Key="MenuFlyoutItemForegroundPointerOver" Color="#FF000000"/>
      <SolidColorBrush x:Key="MenuFlyoutItemForegroundPressed" Color="#FF000000"/>
      <SolidColorBrush x:Key="MenuFlyoutItemForegroundDisabled" Color="#66000000"/>
    </ResourceDictionary>
    <ResourceDictionary x:Key="Dark">
      <SolidColorBrush x:Key="ButtonBackground" Color="#33FFFFFF"/>
      <SolidColorBrush x:Key="ButtonBackgroundPointerOver" Color="#22FFFFFF"/>
      <SolidColorBrush x:Key="ButtonBackgroundPressed" Color="#44FFFFFF"/>
      <SolidColorBrush x:Key="ButtonBackgroundDisabled" Color="#33FFFFFF"/>
      <SolidColorBrush x:Key="ButtonForeground" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="ButtonForegroundPointerOver" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="ButtonForegroundPressed" Color="#99FFFFFF"/>
      <SolidColorBrush x:Key="ButtonForegroundDisabled" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="ButtonBorderBrush" Color="#00FFFFFF"/>
      <SolidColorBrush x:Key="ButtonBorderBrushPointerOver" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="ButtonBorderBrushPressed" Color="#00FFFFFF"/>
      <SolidColorBrush x:Key="ButtonBorderBrushDisabled" Color="#00FFFFFF"/>
      <SolidColorBrush x:Key="AppBarButtonBackground" Color="#00000000"/>
      <SolidColorBrush x:Key="AppBarButtonBackgroundPointerOver" Color="#19FFFFFF"/>
      <SolidColorBrush x:Key="AppBarButtonBackgroundPressed" Color="#33FFFFFF"/>
      <SolidColorBrush x:Key="AppBarButtonBackgroundDisabled" Color="#00000000"/>
      <SolidColorBrush x:Key="AppBarButtonForeground" Color="#E4FFFFFF"/>
      <SolidColorBrush x:Key="AppBarButtonForegroundPointerOver" Color="#E4FFFFFF"/>
      <SolidColorBrush x:Key="AppBarButtonForegroundPressed" Color="#99FFFFFF"/>
      <SolidColorBrush x:Key="AppBarButtonForegroundDisabled" Color="#5CFFFFFF"/>
      <SolidColorBrush x:Key="HyperlinkButtonBackground" Color="#00000000"/>
      <SolidColorBrush x:Key="HyperlinkButtonForeground" Color="#FF99EBFF"/>
      <SolidColorBrush x:Key="HyperlinkButtonForegroundPointerOver" Color="#FFCCF5FF"/>
      <SolidColorBrush x:Key="HyperlinkButtonForegroundPressed" Color="#99FFFFFF"/>
      <SolidColorBrush x:Key="HyperlinkButtonForegroundDisabled" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="CheckBoxForegroundUnchecked" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="CheckBoxForegroundUncheckedPointerOver" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="CheckBoxForegroundUncheckedPressed" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="CheckBoxForegroundUncheckedDisabled" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="CheckBoxCheckBackgroundStrokeUnchecked" Color="#CCFFFFFF"/>
      <SolidColorBrush x:Key="CheckBoxCheckBackgroundFillChecked" Color="#FF429CE3"/>
      <SolidColorBrush x:Key="CheckBoxCheckGlyphForegroundChecked" Color="#FF000000"/>
      <SolidColorBrush x:Key="RadioButtonForeground" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="RadioButtonForegroundPointerOver" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="RadioButtonForegroundPressed" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="RadioButtonForegroundDisabled" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="RadioButtonOuterEllipseStroke" Color="#CCFFFFFF"/>
      <SolidColorBrush x:Key="RadioButtonOuterEllipseCheckedFill" Color="#FF429CE3"/>
      <SolidColorBrush x:Key="ToggleSwitchContentForeground" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="ToggleSwitchFillOn" Color="#FF429CE3"/>
      <SolidColorBrush x:Key="ToggleSwitchFillOff" Color="#00000000"/>
      <SolidColorBrush x:Key="ToggleSwitchStrokeOff" Color="#CCFFFFFF"/>
      <SolidColorBrush x:Key="ToggleSwitchFillOffPointerOver" Color="#0FFFFFFF"/>
      <SolidColorBrush x:Key="ToggleSwitchFillOffPressed" Color="#33FFFFFF"/>
      <SolidColorBrush x:Key="ToggleSwitchFillOffDisabled" Color="#00000000"/>
      <SolidColorBrush x:Key="ToggleSwitchStrokeOffDisabled" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="SliderThumbBackground" Color="#FF429CE3"/>
      <SolidColorBrush x:Key="SliderThumbBackgroundPointerOver" Color="#FFF2F2F2"/>
      <SolidColorBrush x:Key="SliderThumbBackgroundPressed" Color="#FF333333"/>
      <SolidColorBrush x:Key="SliderThumbBackgroundDisabled" Color="#FF333333"/>
      <SolidColorBrush x:Key="SliderTrackFill" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="SliderTrackFillPointerOver" Color="#99FFFFFF"/>
      <SolidColorBrush x:Key="SliderTrackFillPressed" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="SliderTrackFillDisabled" Color="#33FFFFFF"/>
      <SolidColorBrush x:Key="SliderTrackValueFill" Color="#FF429CE3"/>
      <SolidColorBrush x:Key="SliderTrackValueFillDisabled" Color="#33FFFFFF"/>
      <SolidColorBrush x:Key="ComboBoxBackground" Color="#66000000"/>
      <SolidColorBrush x:Key="ComboBoxBackgroundPointerOver" Color="#99000000"/>
      <SolidColorBrush x:Key="ComboBoxBackgroundPressed" Color="#33FFFFFF"/>
      <SolidColorBrush x:Key="ComboBoxBackgroundDisabled" Color="#33FFFFFF"/>
      <SolidColorBrush x:Key="ComboBoxForeground" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="ComboBoxForegroundDisabled" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="ComboBoxBorderBrush" Color="#66FFFFFF"/>
      <SolidColorBrush x:Key="ComboBoxPlaceHolderForeground" Color="#99FFFFFF"/>
      <SolidColorBrush x:Key="ComboBoxItemForeground" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="FlyoutPresenterBackground" Color="#FF2B2B2B"/>
      <SolidColorBrush x:Key="MenuFlyoutPresenterBackground" Color="#FF2B2B2B"/>
      <SolidColorBrush x:Key="MenuFlyoutItemBackground" Color="#00000000"/>
      <SolidColorBrush x:Key="MenuFlyoutItemBackgroundPointerOver" Color="#19FFFFFF"/>
      <SolidColorBrush x:Key="MenuFlyoutItemBackgroundPressed" Color="#33FFFFFF"/>
      <SolidColorBrush x:Key="MenuFlyoutItemBackgroundDisabled" Color="#00000000"/>
      <SolidColorBrush x:Key="MenuFlyoutItemForeground" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="MenuFlyoutItemForegroundPointerOver" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="MenuFlyoutItemForegroundPressed" Color="#FFFFFFFF"/>
      <SolidColorBrush x:Key="MenuFlyoutItemForegroundDisabled" Color="#66FFFFFF"/>
    </ResourceDictionary>
  </ResourceDictionary.ThemeDictionaries>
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

ResourceDictionary& PlatformResources() {
    static auto* resources =
        new ResourceDictionaryPtr(XamlReader::ParseDictionary(kPlatformMarkup, "the platform's resources", true));
    return **resources;
}

}  // namespace Velmo::Platform::Xaml
