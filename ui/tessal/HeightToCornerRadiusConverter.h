#pragma once
// The value converter two views carry (each its own class and shared instance): a double that is not NaN
// with a CornerRadius target gives that uniform radius, anything else a zero radius; converting back
// returns the value. Nothing refers to it.
#include <cmath>
#include <memory>

#include "platform/xaml/Resources.h"
#include "platform/xaml/Values.h"

namespace QX::ReactNativeTessal::Shared {

namespace Xaml = ::Velmo::Platform::Xaml;

template <class Self>
class HeightToCornerRadius : public Xaml::IValueConverter {
public:
    static constexpr std::string_view StaticTypeName = "HeightToCornerRadiusConverter";
    static const std::shared_ptr<Self>& Instance() {
        static auto* instance = new std::shared_ptr<Self>(std::make_shared<Self>());
        return *instance;
    }
    std::string_view TypeName() const override { return StaticTypeName; }
    Xaml::ObjectPtr Convert(const Xaml::ObjectPtr& value, std::string_view targetType, const Xaml::ObjectPtr&,
                            std::string_view) override {
        auto* d = dynamic_cast<const Xaml::Boxed<double>*>(value.get());
        if (d && !std::isnan(d->Value()) && targetType == "CornerRadius")
            return Xaml::Box(Xaml::CornerRadius::Uniform(d->Value()), "CornerRadius");
        return Xaml::Box(Xaml::CornerRadius{}, "CornerRadius");
    }
    Xaml::ObjectPtr ConvertBack(const Xaml::ObjectPtr& value, std::string_view, const Xaml::ObjectPtr&,
                                std::string_view) override {
        return value;
    }
};

}  // namespace QX::ReactNativeTessal::Shared
