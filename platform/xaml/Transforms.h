#pragma once
// Affine transforms of an element's rendering: a matrix, a transform holding one, a composite transform
// (rotation about a centre, then translation) and a group that composes its children in order. Points are
// row vectors, as the platform has them: a point p shows at p * M.
#include <memory>
#include <vector>

#include "platform/xaml/Media.h"

namespace Velmo::Platform::Xaml {

struct Matrix {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, OffsetX = 0, OffsetY = 0;
    static Matrix Identity() { return {}; }
    bool IsIdentity() const { return *this == Matrix{}; }
    // This transform followed by `then`.
    Matrix operator*(const Matrix& then) const;
    Point Transform(Point p) const { return {p.X * M11 + p.Y * M21 + OffsetX, p.X * M12 + p.Y * M22 + OffsetY}; }
    bool operator==(const Matrix&) const = default;
};

class MatrixTransform final : public Transform {
public:
    static constexpr std::string_view StaticTypeName = "MatrixTransform";
    std::string_view TypeName() const override { return StaticTypeName; }
    const Xaml::Matrix& Matrix() const { return matrix_; }
    void Matrix(const Xaml::Matrix& m) { matrix_ = m; }

private:
    Xaml::Matrix matrix_;
};

// Rotation (degrees, clockwise on screen) about the centre, then translation.
class CompositeTransform final : public Transform {
public:
    static constexpr std::string_view StaticTypeName = "CompositeTransform";
    inline static const TypedProperty<double> CenterXProperty{"CenterX", "CompositeTransform", 0.0};
    inline static const TypedProperty<double> CenterYProperty{"CenterY", "CompositeTransform", 0.0};
    inline static const TypedProperty<double> RotationProperty{"Rotation", "CompositeTransform", 0.0};
    inline static const TypedProperty<double> TranslateXProperty{"TranslateX", "CompositeTransform", 0.0};
    inline static const TypedProperty<double> TranslateYProperty{"TranslateY", "CompositeTransform", 0.0};
    std::string_view TypeName() const override { return StaticTypeName; }
    double CenterX() const { return GetValue(CenterXProperty); }
    void CenterX(double v) { SetValue(CenterXProperty, v); }
    double CenterY() const { return GetValue(CenterYProperty); }
    void CenterY(double v) { SetValue(CenterYProperty, v); }
    double Rotation() const { return GetValue(RotationProperty); }
    void Rotation(double v) { SetValue(RotationProperty, v); }
    double TranslateX() const { return GetValue(TranslateXProperty); }
    void TranslateX(double v) { SetValue(TranslateXProperty, v); }
    double TranslateY() const { return GetValue(TranslateYProperty); }
    void TranslateY(double v) { SetValue(TranslateYProperty, v); }
};

class TransformGroup final : public Transform {
public:
    static constexpr std::string_view StaticTypeName = "TransformGroup";
    std::string_view TypeName() const override { return StaticTypeName; }
    std::vector<TransformPtr>& Children() { return children_; }
    const std::vector<TransformPtr>& Children() const { return children_; }

private:
    std::vector<TransformPtr> children_;
};

// The matrix a transform stands for (a group: its children's, composed in order).
Matrix TransformValue(const Transform& transform);
// The tree's form of a transform: its type, ref and matrix.
Json DescribeTransform(const Transform& transform);

}  // namespace Velmo::Platform::Xaml
