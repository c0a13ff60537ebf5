/*
 * Reduces the transform classes to one matrix and describes that matrix as JSON. TransformValue
 * does the reduction, calling itself for the children of a group and joining the results with
 * operator*, and DescribeTransform rounds the outcome for display.
 */
#include "platform/xaml/Transforms.h"

#include <cmath>
#include <numbers>

namespace Velmo::Platform::Xaml {

// Order matters, as the left matrix applies first. Scaling by 2 and then moving by 10 gives
// OffsetX 10; moving first gives 10 * 2 = 20.
Matrix Matrix::operator*(const Matrix& b) const {
    return Matrix{M11 * b.M11 + M12 * b.M21,
                  M11 * b.M12 + M12 * b.M22,
                  M21 * b.M11 + M22 * b.M21,
                  M21 * b.M12 + M22 * b.M22,
                  OffsetX * b.M11 + OffsetY * b.M21 + b.OffsetX,
                  OffsetX * b.M12 + OffsetY * b.M22 + b.OffsetY};
}

Matrix TransformValue(const Transform& transform) {
    if (auto* m = dynamic_cast<const MatrixTransform*>(&transform)) return m->Matrix();
    if (auto* s = dynamic_cast<const ScaleTransform*>(&transform)) return Matrix{s->ScaleX(), 0, 0, s->ScaleY(), 0, 0};
    if (auto* c = dynamic_cast<const CompositeTransform*>(&transform)) {
        const double angle = c->Rotation() * std::numbers::pi / 180.0;
        const double cos = std::cos(angle), sin = std::sin(angle);
        const Matrix toCentre{1, 0, 0, 1, -c->CenterX(), -c->CenterY()};
        const Matrix rotate{cos, sin, -sin, cos, 0, 0};
        const Matrix back{1, 0, 0, 1, c->CenterX() + c->TranslateX(), c->CenterY() + c->TranslateY()};
        // With Rotation 90 and centre (10, 10), the point (20, 10) becomes (10, 0), then (0, 10),
        // then (10, 20) before any translation.
        return toCentre * rotate * back;
    }
    // Starts as the identity, which is also the result for an empty group or a type not handled
    // above.
    Matrix value;
    if (auto* g = dynamic_cast<const TransformGroup*>(&transform))
        for (const auto& child : g->Children())
            if (child) value = value * TransformValue(*child);
    return value;
}

Json DescribeTransform(const Transform& transform) {
    // Six decimals are plenty for a reader and hide the rounding of the trigonometry (6e-17 for 0).
    auto shown = [](double v) {
        double r = std::round(v * 1e6) / 1e6;
        // Turns negative zero, which rounding a tiny negative number produces, into plain 0.
        return r == 0 ? 0.0 : r;
    };
    auto m = TransformValue(transform);
    return Json{{"type", transform.TypeName()},
                {"ref", transform.Ref()},
                {"matrix", Json::array({shown(m.M11), shown(m.M12), shown(m.M21), shown(m.M22), shown(m.OffsetX),
                                        shown(m.OffsetY)})}};
}

}  // namespace Velmo::Platform::Xaml
