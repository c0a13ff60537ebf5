#pragma once
// The sizes of a grid's rows and columns: Auto (the content's size), a number of pixels, or a share of
// the rest ("*", "2*").
#include <string>
#include <string_view>

namespace Velmo::Platform::Xaml {

enum class GridUnitType { Auto = 0, Pixel = 1, Star = 2 };

struct GridLength {
    double Value = 1;
    Xaml::GridUnitType GridUnitType = Xaml::GridUnitType::Star;
    bool operator==(const GridLength&) const = default;
    static GridLength Auto() { return {1, Xaml::GridUnitType::Auto}; }
    static GridLength Pixels(double v) { return {v, Xaml::GridUnitType::Pixel}; }
    static GridLength Star(double weight = 1) { return {weight, Xaml::GridUnitType::Star}; }
    std::string ToString() const;  // "Auto", "120", "*", "2*"
};

struct RowDefinition {
    GridLength Height = GridLength::Star();
};

struct ColumnDefinition {
    GridLength Width = GridLength::Star();
};

}  // namespace Velmo::Platform::Xaml
