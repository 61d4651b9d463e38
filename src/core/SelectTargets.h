#pragma once

#include <QHash>
#include <QString>
#include <functional>

// What a list's select button does, by key: the screen that opens the list in select mode registers
// itself, so the list needs no knowledge of the screens that use it.
class SelectTargets {
public:
    void add(const QString& key, std::function<void(const QString& value)> target) {
        m_targets.insert(key, std::move(target));
    }
    // Hands the value to the target of the key; false when none is registered.
    bool call(const QString& key, const QString& value) const {
        const auto it = m_targets.constFind(key);
        if (it == m_targets.constEnd())
            return false;
        it.value()(value);
        return true;
    }

private:
    QHash<QString, std::function<void(const QString&)>> m_targets;
};
