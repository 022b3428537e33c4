#pragma once

// The program's windows. Each window class exists at most once, as the one
// instance that code reaches through Forms<Class>: not loaded, loaded
// (created hidden, its Load handler has run) or shown. The program ends as
// soon as no window is loaded. Single-threaded: call from the GUI thread only.

#include <QWidget>

#include <functional>
#include <typeindex>
#include <typeinfo>

namespace platform {

class Form;

namespace detail {
void RunLoadHandler(Form& form);
} // namespace detail

// Base class of every window. A subclass builds its controls in its
// constructor (hidden) and may override Form_Load, which runs right after.
class Form : public QWidget {
    Q_OBJECT

public:
    Form();
    ~Form() override;

    // Makes the window visible and active, modeless and without an owner,
    // and returns at once. Centres it on its screen's work area when it
    // becomes visible, at the work area's top or left edge where it is
    // taller or wider than that; a window already on screen only comes to
    // the front. Throws nothing.
    void ShowModeless();

    // Hides the window, takes it off the list of loaded windows at once and
    // destroys it when control returns to the event loop, so it is safe
    // inside the window's own handlers. When it was the active window, the
    // window loaded most recently that is still on screen gets the focus. May
    // end the program (see SetEndOfProgramHandler). Repeated calls do
    // nothing. Throws nothing.
    void Unload();

protected:
    // The Load handler: runs once per creation, after the constructor, while
    // the window is still hidden. It may show its own window.
    virtual void Form_Load() {}

    // The title bar's close button unloads the window.
    void closeEvent(QCloseEvent* event) override;

    // Centres the window once more when the window manager has framed it.
    bool event(QEvent* event) override;

private:
    friend void detail::RunLoadHandler(Form& form);

    bool unloading_ = false;
    bool centreWhenFramed_ = false;
};

namespace detail {
Form* FindLoaded(std::type_index type);
void AddLoaded(std::type_index type, Form* form);
} // namespace detail

// The program-wide instance of the window class T (derived from Form and
// default-constructible), addressed by its class.
template <class T> class Forms {
public:
    // Creates T hidden and runs its Load handler, unless it is loaded
    // already. Returns the window, valid until it is unloaded. Throws what
    // T's constructor or Load handler throws; the window is then unloaded.
    static T& Load()
    {
        if (T* loaded = Instance())
            return *loaded;
        T* form = new T;
        detail::AddLoaded(typeid(T), form);
        detail::RunLoadHandler(*form);
        return *form;
    }

    // Loads T where needed, then Form::ShowModeless. Throws as Load.
    static T& Show()
    {
        T& form = Load();
        form.ShowModeless();
        return form;
    }

    // Form::Unload on the instance; does nothing when T is not loaded.
    static void Unload()
    {
        if (T* loaded = Instance())
            loaded->Unload();
    }

    static bool IsLoaded() { return Instance() != nullptr; }

    // The loaded instance, or nullptr. Never loads.
    static T* Instance() { return static_cast<T*>(detail::FindLoaded(typeid(T))); }
};

// How many windows are loaded right now.
int LoadedFormCount();

// What happens each time the number of loaded windows falls to zero; called
// synchronously inside that Unload. The default (also restored by an empty
// handler) quits the event loop once control returns to it, unless a window
// has been loaded again by then. Tests install their own to observe the end.
// Returns the handler that was installed before.
using EndOfProgramHandler = std::function<void()>;
EndOfProgramHandler SetEndOfProgramHandler(EndOfProgramHandler handler);

} // namespace platform
