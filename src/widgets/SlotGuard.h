#pragma once

#include <QWidget>
#include <functional>
#include <type_traits>

// The error boundary of the screens. No exception may cross Qt's signal and slot machinery, so a
// slot's body runs inside RunGuarded: a database, settings or program error is shown through the
// seams and the slot returns. Units of work inside the body roll back on their own; the body leaves
// its screen as it was by not changing widgets before the work that can fail has succeeded.
// Returns false when the body failed.
bool RunGuarded(QWidget* parent, const std::function<void()>& body);

// Shows the exception being handled (inside a catch block) as RunGuarded does.
void ShowCurrentException(QWidget* parent);

// A slot for connect() that runs a member function or callable of the receiver inside RunGuarded,
// with the signal's arguments when it takes them:
//     connect(btnOK, &QPushButton::clicked, this, Guarded(this, &TfrmReword::btnOKClick));
template <typename Receiver, typename Slot> auto Guarded(Receiver* receiver, Slot slot) {
    return [receiver, slot](auto&&... args) -> void {
        QWidget* parent = nullptr;
        if constexpr (std::is_base_of_v<QWidget, Receiver>)
            parent = receiver;
        RunGuarded(parent, [&] {
            if constexpr (std::is_member_function_pointer_v<Slot>) {
                if constexpr (std::is_invocable_v<Slot, Receiver*, decltype(args)...>)
                    std::invoke(slot, receiver, std::forward<decltype(args)>(args)...);
                else
                    std::invoke(slot, receiver);
            } else {
                if constexpr (std::is_invocable_v<Slot, decltype(args)...>)
                    slot(std::forward<decltype(args)>(args)...);
                else
                    slot();
            }
        });
    };
}
