// The control's property store (its saved properties): written at design time, read
// when the form loads. A write whose value equals its default stores nothing, and a read of a key
// that is not stored gives the default, so only the values changed from their defaults are kept.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace pexadu::gif {

class PropertyBag {
public:
    virtual ~PropertyBag() = default;
    virtual QVariant read(const QString& key, const QVariant& defaultValue) const = 0;
    // An invalid defaultValue means "no default": the value is always stored.
    virtual void write(const QString& key, const QVariant& value, const QVariant& defaultValue) = 0;
};

class MapPropertyBag : public PropertyBag {
public:
    QVariant read(const QString& key, const QVariant& defaultValue) const override
    {
        return values.contains(key) ? values.value(key) : defaultValue;
    }
    void write(const QString& key, const QVariant& value, const QVariant& defaultValue) override
    {
        if (defaultValue.isValid() && value == defaultValue) {
            values.remove(key);
        } else {
            values.insert(key, value);
        }
    }
    QVariantMap values;
};

}  // namespace pexadu::gif
