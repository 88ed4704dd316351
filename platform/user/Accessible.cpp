// What assistive tools see of the layer's windows, through Qt's accessibility
// (and so its AT-SPI bridge): the windows that the layer draws itself
// (dialogs, statics, owner-drawn buttons, links), the simple elements that a
// window describes with an IAccessible (the board's pads and skin buttons),
// and the few Qt widget controls whose own interfaces say too little (radio
// buttons without Qt's grouping, the trackbar's value, edits named by their
// label). Controls that the window region hides are left out: they are no
// valid objects, and the focus that one of them keeps is its window's.
//
// Little here runs before an assistive tool asks: Qt creates an interface
// when its bridge (or a test) queries one, and Qt 6.8 also as a widget is
// made; NotifyWinEvent returns at once while accessibility is inactive.
#include "platform/user/Accessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <unordered_set>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/internal/WindowObject.h"

using namespace platform;

namespace {

// Annotations live on the window's widget and die with it.
constexpr const char* kRoleProperty = "quorvelAccRole";
constexpr const char* kValueProperty = "quorvelAccValue";
constexpr const char* kValueMapProperty = "quorvelAccValueMap";

// Whether an assistive tool listens (or a test stands in for one).
bool g_listeningForTests = false;

bool Listening()
{
    return g_listeningForTests || QAccessible::isActive();
}

// Widgets whose interface Qt asked for before they were known as windows
// (Qt 6.8 asks while a widget is being made): what it made then is Qt's own.
std::unordered_set<const QWidget*>& AskedEarly()
{
    static std::unordered_set<const QWidget*> widgets;
    return widgets;
}

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

// A control's text without its mnemonic marks ("&Send" reads "Send", "&&"
// reads "&").
QString WithoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        else if (text[i] == u'&') continue;
        out += text[i];
    }
    return out;
}

bool IsClass(HWND hwnd, const char* name)
{
    return hwnd->className == name;
}

bool IsTextStatic(HWND hwnd)
{
    if (!IsClass(hwnd, WC_STATICA)) return false;
    const DWORD type = hwnd->style & SS_TYPEMASK;
    return type != SS_BITMAP && type != SS_ICON;
}

QString StaticText(HWND hwnd)
{
    const QString text = Utf8(hwnd->text);
    return (hwnd->style & SS_NOPREFIX) ? text : WithoutMnemonic(text);
}

// What a window's procedure gives for WM_GETOBJECT: its IAccessible or null.
IAccessible* ObjectOf(HWND hwnd)
{
    if (!IsLiveWindow(hwnd) || hwnd->destroying) return nullptr;
    return reinterpret_cast<IAccessible*>(Dispatch(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)));
}

LONG ElementCount(IAccessible* object)
{
    LONG count = 0;
    if (!object || object->get_accChildCount(&count) != S_OK || count < 0) return 0;
    return count;
}

QAccessible::Role RoleFromSystem(LONG role)
{
    switch (role) {
    case ROLE_SYSTEM_DIALOG: return QAccessible::Dialog;
    case ROLE_SYSTEM_GROUPING: return QAccessible::Grouping;
    case ROLE_SYSTEM_LINK: return QAccessible::Link;
    case ROLE_SYSTEM_GRAPHIC: return QAccessible::Graphic;
    case ROLE_SYSTEM_STATICTEXT: return QAccessible::StaticText;
    case ROLE_SYSTEM_TEXT: return QAccessible::EditableText;
    case ROLE_SYSTEM_PUSHBUTTON: return QAccessible::Button;
    case ROLE_SYSTEM_CHECKBUTTON: return QAccessible::CheckBox;
    case ROLE_SYSTEM_RADIOBUTTON: return QAccessible::RadioButton;
    case ROLE_SYSTEM_SLIDER: return QAccessible::Slider;
    default: return QAccessible::Client;
    }
}

QAccessible::State StateFromSystem(LONG state)
{
    QAccessible::State s;
    // Qt's AT-SPI bridge announces changes of the checked state, not of the
    // pressed one: a pressed element is both.
    s.pressed = s.checked = (state & STATE_SYSTEM_PRESSED) != 0;
    s.invisible = (state & STATE_SYSTEM_INVISIBLE) != 0;
    s.disabled = (state & STATE_SYSTEM_UNAVAILABLE) != 0;
    return s;
}

// The text of a slider's position from its value map ("0=Low;1=High").
QString ValueMapText(const QWidget* widget, int position)
{
    const QString map = widget->property(kValueMapProperty).toString();
    for (const QString& entry : map.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        bool ok = false;
        if (equals > 0 && entry.left(equals).trimmed().toInt(&ok) == position && ok) return entry.mid(equals + 1);
    }
    return QString();
}

// The label of a control that has no text of its own (edits, the trackbar):
// the text static that stands before it on its row, else the one just above
// it, else the one just before it in the template. The dialog manager's
// templates do not always put the label first (the mail dialog lists its
// "To:" after its edit), so the layout decides before the order.
QString LabelOf(HWND control)
{
    if (!control->parent) return QString();
    const QRect at = control->widget ? control->widget->geometry() : QRect();
    HWND left = nullptr, above = nullptr, before = nullptr;
    QRect leftRect, aboveRect;
    bool passed = false;
    for (HWND sibling : ChildrenOf(control->parent)) {
        if (sibling == control) {
            passed = true;
            continue;
        }
        if (!IsTextStatic(sibling) || sibling->text.empty() || !sibling->widget) continue;
        if (!passed) before = sibling;
        const QRect r = sibling->widget->geometry();
        const int middle = r.center().y();
        if (middle >= at.top() && middle <= at.bottom() && r.right() <= at.left() + 2) {
            if (!left || r.right() > leftRect.right()) left = sibling, leftRect = r;
        } else if (r.bottom() <= at.top() + 2 && r.left() < at.right() && r.right() > at.left() &&
                   at.top() - r.bottom() <= 2 * r.height() + 4) {
            if (!above || r.bottom() > aboveRect.bottom()) above = sibling, aboveRect = r;
        }
    }
    HWND label = left ? left : above ? above : before;
    return label ? StaticText(label) : QString();
}

QAccessible::Role WindowRole(HWND hwnd)
{
    const QVariant annotated = hwnd->widget ? hwnd->widget->property(kRoleProperty) : QVariant();
    if (annotated.isValid()) return RoleFromSystem(annotated.toInt());
    const bool topLevel = !(hwnd->style & WS_CHILD);
    if (IsClass(hwnd, "#32770")) return topLevel && hwnd->owner ? QAccessible::Dialog : topLevel ? QAccessible::Window : QAccessible::Pane;
    if (IsClass(hwnd, TOOLTIPS_CLASSA)) return QAccessible::ToolTip;
    if (IsClass(hwnd, WC_STATICA)) return IsTextStatic(hwnd) ? QAccessible::StaticText : QAccessible::Graphic;
    if (IsClass(hwnd, WC_BUTTONA)) return QAccessible::Button;
    return topLevel ? QAccessible::Window : QAccessible::Client;
}

// The interfaces of this file, told apart from Qt's own.
class LayerInterface {
public:
    virtual ~LayerInterface() = default;
};

// A window of the layer that the window region hides is there, but not to
// be seen.
bool RegionHidden(const QWidget* widget)
{
    HWND hwnd = WindowOfWidget(widget);
    return hwnd && hwnd->widget.data() == widget && HiddenByWindowRegion(hwnd);
}

// The widget of the shown window that holds the focus for a control of it
// that the window region hides (the board for its invisible button), or null.
QWidget* HiddenFocusOwner()
{
    QWidget* focus = QApplication::focusWidget();
    HWND hwnd = focus ? WindowOfWidget(focus) : nullptr;
    if (!hwnd || hwnd->widget.data() != focus || !HiddenByWindowRegion(hwnd)) return nullptr;
    while (hwnd->parent && HiddenByWindowRegion(hwnd)) hwnd = hwnd->parent;
    return hwnd->widget;
}

// Qt drops its own announcement of a hidden control's focus (the control is
// no valid object); the window announces the focus as its own, after Qt.
void AnnounceHiddenFocus()
{
    if (!Listening() || !HiddenFocusOwner()) return;
    QTimer::singleShot(0, qApp, []() {
        if (QWidget* owner = Listening() ? HiddenFocusOwner() : nullptr) {
            QAccessibleEvent focus(owner, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    });
}

class ElementAccessible;

// A window the layer draws itself: a dialog, the board, a static, an
// owner-drawn button, a link. Its children are the simple elements of its
// IAccessible, then its child windows that can be seen.
class WindowAccessible : public QAccessibleWidget, public LayerInterface {
public:
    WindowAccessible(QWidget* widget, HWND hwnd) : QAccessibleWidget(widget, WindowRole(hwnd)), m_hwnd(hwnd) {}

    HWND Hwnd() const { return IsLiveWindow(m_hwnd) ? m_hwnd : nullptr; }
    bool isValid() const override
    {
        HWND hwnd = Hwnd();
        return QAccessibleWidget::isValid() && hwnd && !HiddenByWindowRegion(hwnd);
    }

    QAccessible::Role role() const override
    {
        HWND hwnd = Hwnd();
        return hwnd ? WindowRole(hwnd) : QAccessible::Client;
    }

    QString text(QAccessible::Text t) const override
    {
        HWND hwnd = Hwnd();
        if (!hwnd) return QString();
        const QWidget* w = widget();
        switch (t) {
        case QAccessible::Name:
            if (!w->accessibleName().isEmpty()) return w->accessibleName();
            // A link without a text of its own (a picture) is named by its address.
            if (role() == QAccessible::Link && (!IsTextStatic(hwnd) || hwnd->text.empty()))
                return w->property(kValueProperty).toString();
            if (IsClass(hwnd, WC_STATICA)) return IsTextStatic(hwnd) ? StaticText(hwnd) : QString();
            if (IsClass(hwnd, WC_BUTTONA)) return WithoutMnemonic(Utf8(hwnd->text));
            return Utf8(hwnd->text);
        case QAccessible::Value: return w->property(kValueProperty).toString();
        case QAccessible::Description:
            // The bridge carries no value text: a link's address goes here.
            if (!w->accessibleDescription().isEmpty()) return w->accessibleDescription();
            return role() == QAccessible::Link ? w->property(kValueProperty).toString() : QString();
        default: return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (HWND hwnd = Hwnd(); hwnd && HiddenByWindowRegion(hwnd)) s.invisible = true;
        if (HiddenFocusOwner() == widget()) s.focusable = s.focused = true;
        return s;
    }

    int childCount() const override { return static_cast<int>(Elements() + Windows().size()); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (role() == QAccessible::Button) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        HWND hwnd = Hwnd();
        if (hwnd && name == pressAction() && role() == QAccessible::Button) PostMessageA(hwnd, BM_CLICK, 0, 0);
        else QAccessibleWidget::doAction(name);
    }

    // The interface of element n (1-based), made once and kept by Qt.
    QAccessibleInterface* Element(LONG n) const;

private:
    LONG Elements() const { return ElementCount(ObjectOf(Hwnd())); }
    std::vector<HWND> Windows() const
    {
        std::vector<HWND> shown;
        if (HWND hwnd = Hwnd())
            for (HWND c : ChildrenOf(hwnd))
                if (IsLiveWindow(c) && c->widget && !HiddenByWindowRegion(c)) shown.push_back(c);
        return shown;
    }

    HWND m_hwnd;
    mutable std::vector<QAccessible::Id> m_elements;
};

// A simple element of a window's IAccessible (a pad, a skin button).
class ElementAccessible : public QAccessibleInterface, public LayerInterface {
public:
    ElementAccessible(HWND hwnd, LONG child) : m_hwnd(hwnd), m_widget(hwnd->widget), m_child(child) {}

    bool isValid() const override { return m_widget && IsLiveWindow(m_hwnd) && m_child <= ElementCount(Object()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_widget ? QAccessible::queryAccessibleInterface(m_widget) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        IAccessible* object = Object();
        LPCSTR name = nullptr;
        if (t != QAccessible::Name || !object || object->get_accName(m_child, &name) != S_OK || !name) return QString();
        return QString::fromUtf8(name);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        IAccessible* object = Object();
        LONG x = 0, y = 0, cx = 0, cy = 0;
        if (!object || object->accLocation(&x, &y, &cx, &cy, m_child) != S_OK) return QRect();
        return QRect(x, y, cx, cy);
    }
    QAccessible::Role role() const override
    {
        IAccessible* object = Object();
        LONG role = 0;
        if (!object || object->get_accRole(m_child, &role) != S_OK) return QAccessible::NoRole;
        return RoleFromSystem(role);
    }
    QAccessible::State state() const override
    {
        IAccessible* object = Object();
        LONG state = 0;
        if (!object || object->get_accState(m_child, &state) != S_OK) {
            QAccessible::State gone;
            gone.invisible = true;
            return gone;
        }
        return StateFromSystem(state);
    }
    LONG Child() const { return m_child; }
    HWND Hwnd() const { return m_hwnd; }

private:
    IAccessible* Object() const { return m_widget && IsLiveWindow(m_hwnd) ? ObjectOf(m_hwnd) : nullptr; }

    HWND m_hwnd;
    QPointer<QWidget> m_widget;
    LONG m_child;
};

QAccessibleInterface* WindowAccessible::Element(LONG n) const
{
    HWND hwnd = Hwnd();
    if (!hwnd || n < 1) return nullptr;
    if (m_elements.size() < static_cast<size_t>(n)) m_elements.resize(static_cast<size_t>(n), 0);
    QAccessible::Id& id = m_elements[static_cast<size_t>(n - 1)];
    if (QAccessibleInterface* made = id ? QAccessible::accessibleInterface(id) : nullptr) return made;
    auto* element = new ElementAccessible(hwnd, n);
    id = QAccessible::registerAccessibleInterface(element);
    return element;
}

QAccessibleInterface* WindowAccessible::child(int index) const
{
    const LONG elements = Elements();
    if (index < 0) return nullptr;
    if (index < elements) return Element(index + 1);
    const std::vector<HWND> windows = Windows();
    const size_t at = static_cast<size_t>(index - elements);
    if (at >= windows.size()) return nullptr;
    QWidget* w = windows[at]->widget;
    // Qt's edit interfaces read the widget's name. The label may come after
    // the edit in the template, so the edit is named when it is reached.
    if ((IsClass(windows[at], WC_EDITA) || IsClass(windows[at], RICHEDIT_CLASSA)) && w->accessibleName().isEmpty())
        w->setAccessibleName(LabelOf(windows[at]));
    return QAccessible::queryAccessibleInterface(w);
}

int WindowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child) return -1;
    const LONG elements = Elements();
    if (auto* element = dynamic_cast<const ElementAccessible*>(child))
        return element->Hwnd() == Hwnd() && element->Child() <= elements ? static_cast<int>(element->Child() - 1) : -1;
    const std::vector<HWND> windows = Windows();
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i]->widget.data() == child->object()) return static_cast<int>(elements + static_cast<LONG>(i));
    return -1;
}

QAccessibleInterface* WindowAccessible::childAt(int x, int y) const
{
    for (int i = 0, n = childCount(); i < n; ++i) {
        QAccessibleInterface* c = child(i);
        if (c && !c->state().invisible && c->rect().contains(x, y)) return c;
    }
    return nullptr;
}

// A push button or radio button of the layer. Qt's own interface takes a
// radio button that is not exclusive among its Qt siblings for a check box,
// but the group is the dialog manager's (WS_GROUP), not Qt's.
class ButtonAccessible : public QAccessibleWidget, public LayerInterface {
public:
    ButtonAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
    bool isValid() const override { return QAccessibleWidget::isValid() && !RegionHidden(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        if (RegionHidden(widget())) return QString();
        return widget()->accessibleName().isEmpty() ? WithoutMnemonic(Button()->text()) : widget()->accessibleName();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (role() == QAccessible::RadioButton) {
            s.checkable = true;
            s.checked = Button()->isChecked();
        }
        if (auto* push = qobject_cast<QPushButton*>(widget()); push && push->isDefault()) s.defaultButton = true;
        if (RegionHidden(widget())) {
            s.invisible = true;
            s.focusable = false;
        }
        return s;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) Button()->click();
        else QAccessibleWidget::doAction(name);
    }
};

// The trackbar: its position as the value, with the text of its value map,
// which the bridge also finds as the description.
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public LayerInterface {
public:
    explicit SliderAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider)
    {
        // The text follows the position; Qt announces the number itself.
        QObject::connect(slider, &QSlider::valueChanged, slider, [slider]() {
            if (!Listening() || !slider->property(kValueMapProperty).isValid()) return;
            QAccessibleEvent event(slider, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        });
    }
    QSlider* Slider() const { return static_cast<QSlider*>(widget()); }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
            if (HWND hwnd = WindowOfWidget(widget())) return LabelOf(hwnd);
            return QString();
        case QAccessible::Value: {
            const QString mapped = ValueMapText(widget(), Slider()->value());
            return mapped.isEmpty() ? QString::number(Slider()->value()) : mapped;
        }
        case QAccessible::Description:
            if (!widget()->accessibleDescription().isEmpty()) return widget()->accessibleDescription();
            return ValueMapText(widget(), Slider()->value());
        default: return QAccessibleWidget::text(t);
        }
    }
    QVariant currentValue() const override { return Slider()->value(); }
    void setCurrentValue(const QVariant& value) override { Slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return Slider()->maximum(); }
    QVariant minimumValue() const override { return Slider()->minimum(); }
    QVariant minimumStepSize() const override { return Slider()->singleStep(); }
};

// Which of this file's interfaces a widget of the layer gets, by the class
// name that Qt asks for (the Qt class a control derives from).
enum class Kind { None, Window, Button, Radio, Slider, Edit };

Kind KindOf(const QString& className, const QWidget* widget)
{
    HWND hwnd = WindowOfWidget(widget);
    if (!hwnd || hwnd->widget.data() != widget) {
        AskedEarly().insert(widget);
        return Kind::None;
    }
    if (className == QLatin1String("QPushButton")) return Kind::Button;
    if (className == QLatin1String("QRadioButton")) return Kind::Radio;
    if (className == QLatin1String("QSlider")) return Kind::Slider;
    if (className == QLatin1String("QLineEdit") || className == QLatin1String("QPlainTextEdit")) return Kind::Edit;
    if (className == QLatin1String("QWidget") && (hwnd->surfaceWidget || IsClass(hwnd, TOOLTIPS_CLASSA)))
        return Kind::Window;
    return Kind::None;
}

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    switch (KindOf(className, widget)) {
    case Kind::Window: return new WindowAccessible(widget, WindowOfWidget(widget));
    case Kind::Button: return new ButtonAccessible(widget, QAccessible::Button);
    case Kind::Radio: return new ButtonAccessible(widget, QAccessible::RadioButton);
    case Kind::Slider: return new SliderAccessible(static_cast<QSlider*>(widget));
    case Kind::Edit:  // Qt's own, named by the dialog's interface (child())
    case Kind::None: break;
    }
    return nullptr;
}

// Whether the factory has an interface of its own for the widget, asked as
// Qt asks it: by each class name from the widget's own upwards.
bool FactoryWants(const QWidget* widget)
{
    for (const QMetaObject* mo = widget->metaObject(); mo; mo = mo->superClass()) {
        const Kind kind = KindOf(QLatin1String(mo->className()), widget);
        if (kind != Kind::None) return kind != Kind::Edit;
    }
    return false;
}

QAccessibleInterface* InterfaceOf(HWND hwnd, LONG idChild)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(hwnd->widget.data());
    if (!iface || idChild == CHILDID_SELF) return iface;
    auto* window = dynamic_cast<WindowAccessible*>(iface);
    return window && idChild > 0 && idChild <= ElementCount(ObjectOf(hwnd)) ? window->Element(idChild) : nullptr;
}

}  // namespace

void platform::AccessibleWindowCreating()
{
    // After the application's own factory, which Qt asks later, and before
    // the first widget of a window, which Qt 6.8 asks for as it is made.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        if (qApp)
            QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget*) { AnnounceHiddenFocus(); });
        return true;
    }();
    (void)installed;
}

void platform::AccessibleWindowCreated(HWND hwnd)
{
    AccessibleWindowCreating();
    if (!hwnd->widget) return;
    // Qt makes a widget's interface at its first event while a tool listens,
    // and Qt 6.8 also while the widget is made: one made before the window
    // was known gives way to this file's own.
    const bool early = AskedEarly().erase(hwnd->widget.data()) > 0;
    if (!early && !Listening()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(hwnd->widget.data());
    if (iface && !dynamic_cast<LayerInterface*>(iface) && FactoryWants(hwnd->widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

LRESULT LresultFromObject(IAccessible* object)
{
    return reinterpret_cast<LRESULT>(object);
}

void NotifyWinEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild)
{
    if (!Listening() || idObject != OBJID_CLIENT || !IsLiveWindow(hwnd) || !hwnd->widget) return;
    QAccessibleInterface* iface = InterfaceOf(hwnd, idChild);
    if (!iface) return;
    switch (event) {
    case EVENT_OBJECT_STATECHANGE: {
        // The bridge sends the element's new checked state, which follows
        // the pressed one (StateFromSystem).
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent change(iface, changed);
        QAccessible::updateAccessibility(&change);
        break;
    }
    case EVENT_OBJECT_NAMECHANGE: {
        QAccessibleEvent change(iface, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&change);
        break;
    }
    case EVENT_OBJECT_VALUECHANGE: {
        QAccessibleEvent change(iface, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&change);
        break;
    }
    default: break;
    }
}

HRESULT SetHwndPropStr(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp, LPCSTR str)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget || static_cast<LONG>(idObject) != OBJID_CLIENT || idChild != CHILDID_SELF)
        return E_INVALIDARG;
    QWidget* widget = hwnd->widget;
    const QString text = QString::fromUtf8(str ? str : "");
    switch (idProp) {
    case PROPID_ACC_NAME: widget->setAccessibleName(text); return S_OK;
    case PROPID_ACC_DESCRIPTION: widget->setAccessibleDescription(text); return S_OK;
    case PROPID_ACC_VALUE: widget->setProperty(kValueProperty, text); return S_OK;
    case PROPID_ACC_VALUEMAP: widget->setProperty(kValueMapProperty, text); return S_OK;
    default: return E_INVALIDARG;
    }
}

HRESULT SetHwndProp(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp, LONG value)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget || static_cast<LONG>(idObject) != OBJID_CLIENT || idChild != CHILDID_SELF ||
        idProp != PROPID_ACC_ROLE)
        return E_INVALIDARG;
    hwnd->widget->setProperty(kRoleProperty, static_cast<int>(value));
    return S_OK;
}

void platform::testing::SetAccessibilityListening(bool listening)
{
    g_listeningForTests = listening;
}
