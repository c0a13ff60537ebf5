/*
 * Holds the objects that describe how things are painted, scaled and pictured. Most values live in
 * the dependency property store and are reached through GetValue and SetValue; the path data and
 * the image addresses are plain fields outside it. Two text converters turn attribute text into a
 * brush or a geometry. Of the image sources, the SVG one loads and checks its document when it is
 * given one, while the bitmap one only keeps its address.
 */
#pragma once
// Brushes, transforms, geometries and image sources.
#include <memory>
#include <optional>
#include <string>

#include "platform/winrt/Uri.h"
#include "platform/xaml/DependencyProperty.h"

namespace Velmo::Platform::Xaml {

// Opacity is declared here under the owner name "Brush", so the solid and the acrylic brush share
// one property and its default of 1.0.
class Brush : public DependencyObject {
public:
    static constexpr std::string_view StaticTypeName = "Brush";
    inline static const TypedProperty<double> OpacityProperty{"Opacity", "Brush", 1.0};
    double Opacity() const { return GetValue(OpacityProperty); }
    void Opacity(double v) { SetValue(OpacityProperty, v); }
};
using BrushPtr = std::shared_ptr<Brush>;

class SolidColorBrush final : public Brush {
public:
    static constexpr std::string_view StaticTypeName = "SolidColorBrush";
    // The type is written Xaml::Color because the accessors named Color hide it inside this class.
    inline static const TypedProperty<Xaml::Color> ColorProperty{"Color", "SolidColorBrush", Colors::Transparent};
    SolidColorBrush() = default;
    // Goes through the setter, so the colour counts as a set value of ColorProperty and not as its
    // default.
    explicit SolidColorBrush(Xaml::Color c) { Color(c); }
    std::string_view TypeName() const override { return StaticTypeName; }
    Xaml::Color Color() const { return GetValue(ColorProperty); }
    void Color(Xaml::Color c) { SetValue(ColorProperty, c); }
};
using SolidColorBrushPtr = std::shared_ptr<SolidColorBrush>;

// A colour text in markup is a solid-colour brush of that colour.
template <>
struct ObjectTextConverter<Brush> {
    // Nothing is caught here: Color::Parse alone decides what happens to text that is not a
    // colour.
    static std::shared_ptr<Brush> FromText(std::string_view text) {
        return std::make_shared<SolidColorBrush>(Color::Parse(text));
    }
};

class AcrylicBrush final : public Brush {
public:
    static constexpr std::string_view StaticTypeName = "AcrylicBrush";
    inline static const TypedProperty<AcrylicBackgroundSource> BackgroundSourceProperty{
        "BackgroundSource", "AcrylicBrush", AcrylicBackgroundSource::HostBackdrop};
    inline static const TypedProperty<Xaml::Color> TintColorProperty{"TintColor", "AcrylicBrush", Colors::Transparent};
    inline static const TypedProperty<Xaml::Color> FallbackColorProperty{"FallbackColor", "AcrylicBrush",
                                                                         Colors::Transparent};
    // Separate from the inherited Opacity: both start at 1.0, and setting one leaves the other as
    // it was.
    inline static const TypedProperty<double> TintOpacityProperty{"TintOpacity", "AcrylicBrush", 1.0};
    std::string_view TypeName() const override { return StaticTypeName; }
    AcrylicBackgroundSource BackgroundSource() const { return GetValue(BackgroundSourceProperty); }
    void BackgroundSource(AcrylicBackgroundSource v) { SetValue(BackgroundSourceProperty, v); }
    Xaml::Color TintColor() const { return GetValue(TintColorProperty); }
    void TintColor(Xaml::Color v) { SetValue(TintColorProperty, v); }
    Xaml::Color FallbackColor() const { return GetValue(FallbackColorProperty); }
    void FallbackColor(Xaml::Color v) { SetValue(FallbackColorProperty, v); }
    double TintOpacity() const { return GetValue(TintOpacityProperty); }
    void TintOpacity(double v) { SetValue(TintOpacityProperty, v); }
};

// Common base that lets a Geometry hold a transform without knowing its kind. It has no values of
// its own.
class Transform : public DependencyObject {
public:
    static constexpr std::string_view StaticTypeName = "Transform";
};
using TransformPtr = std::shared_ptr<Transform>;

class ScaleTransform final : public Transform {
public:
    static constexpr std::string_view StaticTypeName = "ScaleTransform";
    // A factor of 1.0 keeps the size, so an axis left unset is not scaled: ScaleX 2 alone doubles
    // the width and keeps the height.
    inline static const TypedProperty<double> ScaleXProperty{"ScaleX", "ScaleTransform", 1.0};
    inline static const TypedProperty<double> ScaleYProperty{"ScaleY", "ScaleTransform", 1.0};
    std::string_view TypeName() const override { return StaticTypeName; }
    double ScaleX() const { return GetValue(ScaleXProperty); }
    void ScaleX(double v) { SetValue(ScaleXProperty, v); }
    double ScaleY() const { return GetValue(ScaleYProperty); }
    void ScaleY(double v) { SetValue(ScaleYProperty, v); }
};

// A path geometry, kept as its markup path data.
class Geometry : public DependencyObject {
public:
    static constexpr std::string_view StaticTypeName = "Geometry";
    // Null until set, so readers of Transform() must be ready for a null pointer.
    inline static const TypedProperty<TransformPtr> TransformProperty{"Transform", "Geometry", nullptr};
    // The path data is fixed at construction, as there is no setter; another path needs a new
    // Geometry. The text is stored as given and not parsed, so malformed data goes unnoticed here.
    explicit Geometry(std::string data = {}) : data_(std::move(data)) {}
    // Objects report "PathGeometry", while the static name and the owner name of TransformProperty
    // are "Geometry". Code that compares the two must expect them to differ.
    std::string_view TypeName() const override { return "PathGeometry"; }
    const std::string& Data() const { return data_; }
    TransformPtr Transform() const { return GetValue(TransformProperty); }
    void Transform(TransformPtr t) { SetValue(TransformProperty, std::move(t)); }

private:
    std::string data_;
};
using GeometryPtr = std::shared_ptr<Geometry>;

template <>
struct ObjectTextConverter<Geometry> {
    // The view is copied into a string of its own, so the geometry does not depend on the markup
    // buffer staying alive.
    static std::shared_ptr<Geometry> FromText(std::string_view text) {
        return std::make_shared<Geometry>(std::string(text));
    }
};

// Lets a holder accept either kind of image through one pointer type.
class ImageSource : public DependencyObject {
public:
    static constexpr std::string_view StaticTypeName = "ImageSource";
};
using ImageSourcePtr = std::shared_ptr<ImageSource>;

enum class SvgImageSourceLoadStatus { Success = 0, NetworkError = 1, InvalidFormat = 2, Other = 3 };
// Pairs each status with its text; a value added to the enum needs a row here as well to have a
// name.
VELMO_XAML_ENUM_NAMES(SvgImageSourceLoadStatus, "Windows.UI.Xaml.Media.Imaging.SvgImageSourceLoadStatus",
                      {"Success", SvgImageSourceLoadStatus::Success},
                      {"NetworkError", SvgImageSourceLoadStatus::NetworkError},
                      {"InvalidFormat", SvgImageSourceLoadStatus::InvalidFormat},
                      {"Other", SvgImageSourceLoadStatus::Other});

// An SVG image from a URI or from a stream of SVG text. A package URI ("ms-appx:///...") is read from the
// package folder when set; no other address is fetched here (it reads as a network failure). The document
// must be an SVG root element, else the status is InvalidFormat.
class SvgImageSource final : public ImageSource {
public:
    static constexpr std::string_view StaticTypeName = "SvgImageSource";
    SvgImageSource() = default;
    // Loads at once through the setter, so LoadStatus already has a value when construction ends.
    explicit SvgImageSource(WinRT::Uri uri) { UriSource(std::move(uri)); }
    std::string_view TypeName() const override { return StaticTypeName; }

    const std::optional<WinRT::Uri>& UriSource() const { return uri_; }
    // Loads before it returns and gives nothing back; the outcome is read from LoadStatus.
    void UriSource(WinRT::Uri uri);
    // Loads the image from the text of a stream; gives the load status.
    SvgImageSourceLoadStatus SetSource(const std::string& svgText);
    // The status of the last load, none before one.
    std::optional<SvgImageSourceLoadStatus> LoadStatus() const { return status_; }
    // The loaded document's text (empty when none loaded).
    const std::string& Text() const { return text_; }

private:
    // Written only by the address setter. SetSource leaves it alone, so text loaded directly can
    // sit beside an earlier address.
    std::optional<WinRT::Uri> uri_;
    std::optional<SvgImageSourceLoadStatus> status_;
    // Filled only together with the status Success; each other outcome leaves it empty.
    std::string text_;
};

// A picture from an address. Nothing is fetched here: the tree shows the address.
class BitmapImage final : public ImageSource {
public:
    static constexpr std::string_view StaticTypeName = "BitmapImage";
    // The address is required and cannot change later, so UriSource() needs no optional here,
    // unlike in SvgImageSource.
    explicit BitmapImage(WinRT::Uri uri) : uri_(std::move(uri)) {}
    std::string_view TypeName() const override { return StaticTypeName; }
    const WinRT::Uri& UriSource() const { return uri_; }

private:
    WinRT::Uri uri_;
};

}  // namespace Velmo::Platform::Xaml
