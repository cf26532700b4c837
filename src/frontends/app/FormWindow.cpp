/*
 * Shows one Form as a Qt window and keeps the two in step both ways. Construction makes a widget
 * for each control, except the controls of tab pages not yet shown, which are made when those
 * pages first show. It also hooks the form's callbacks, so a model change rewrites its widget
 * through syncControl or the window through syncWindow. User input flows back through forward,
 * which dispatches the change on the editor, rewrites the control from the model and quits once
 * the editor has terminated. The syncing_ depth marks writes from the model, and the signal
 * handlers ignore what those writes emit.
 */
#include "app/FormWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <utility>
#include <vector>

#include "app/QtConvert.h"
#include "app/ViewControl.h"
#include "app/Zoom.h"
#include "base/CodePage.h"
#include "core/ChangesWindow.h"
#include "core/MainFrame.h"
#include "core/PreviewImage.h"
#include "core/WindowPlace.h"
#include "core/WindowRules.h"
#include "datasets/LoadDataSet.h"
#include "opengl/PngWriter.h"
#include "preview/DataFolder.h"

namespace varnisk::app {

namespace {

// Item texts arrive in the program's code page and are converted for Qt.
QStringList toItems(const std::vector<std::string>& items) {
    QStringList out;
    for (const std::string& item : items) out << fromCp1252(item);
    return out;
}

// Lets syncControl compare a combo's items with the model's before clearing and refilling it.
QStringList itemsOf(const QComboBox& box) {
    QStringList out;
    for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
    return out;
}

// Buttons drawn as badges: they sit over the preview.
bool isBadge(const Control& c) { return c.name == "ChangesButton"; }
// The caption that says what the preview shows, drawn over its corner.
bool isViewCaption(const Control& c) { return c.name == "ViewCaption"; }

// The line edits under `root` leave a drop to the window: a field would take
// the file's name as text past the model's checks.
void refuseDrops(QWidget& root) {
    // Reaches only fields that exist now; fillPage repeats it for each page filled later.
    for (QLineEdit* field : root.findChildren<QLineEdit*>()) field->setAcceptDrops(false);
}

// Whether the keyboard's Tab stops at the widget (when it is shown and
// enabled): what Qt asks of a widget as Tab moves the focus along the chain.
bool takesTab(const QWidget* w) {
    // Checks the TabFocus bit of the policy; a widget with a focus proxy hands its focus on and is
    // not counted.
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->focusProxy() == nullptr;
}

// Runs `shown` each time the widget it watches is shown, until removed.
class ShowWatch : public QObject {
public:
    // Parented to the watched widget, so it is deleted with it.
    ShowWatch(QWidget* widget, std::function<void()> shown) : QObject(widget), shown_(std::move(shown)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returns false so the show event goes on as usual. It fires on every show, and fillPage
        // ignores pages already filled.
        if (watched == parent() && event->type() == QEvent::Show) shown_();
        return false;
    }

private:
    std::function<void()> shown_;
};

// Scoped mark that the window is writing its widgets from the model.
class Syncing {
public:
    // A depth rather than a flag, so nested syncs end only when the outermost one does; the
    // handlers forward only at depth 0.
    explicit Syncing(int& depth) : depth_(depth) { ++depth_; }
    ~Syncing() { --depth_; }
    Syncing(const Syncing&) = delete;
    Syncing& operator=(const Syncing&) = delete;

private:
    int& depth_;
};

}  // namespace

FormWindow::FormWindow(Editor& editor, Form& form, OnClose onClose)
    : editor_(editor), form_(form), onClose_(onClose) {
    // Only the window that ends the program makes Qt quit when it closes.
    setAttribute(Qt::WA_QuitOnClose, onClose == OnClose::EndProgram);
    {
        // Controls are made under Syncing, so their first write from the model sends nothing back
        // to the form.
        Syncing syncing(syncing_);
        for (const auto& control : form_.controls()) {
            // Controls inside a page still waiting are made later, by fillPage.
            if (waitingPage(*control) == nullptr) make(*control);
        }
    }
    form_.onControlChanged = [this](Control& c) { syncControl(c); };
    form_.onWindowChanged = [this] { syncWindow(); };
    form_.onFocusRequest = [this](Control& c) { focusControl(c); };
    raiseCount_ = form_.raiseCount();
    syncWindow();
    // Every zoom change lays the window out again through applyZoom; the destructor removes the
    // listener.
    zoomListener_ = zoom::listen([this] { applyZoom(); });
    // The main window looks at the game's files whenever the user comes back
    // to the program.
    if (onClose == OnClose::EndProgram) {
        // Files dropped anywhere on it reach the window: a field would take
        // the file's name as text past the model's checks.
        setAcceptDrops(true);
        refuseDrops(*this);
        // Coming back to the program checks the game's files again.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) lookAtGameFiles();
        });
    }
}

// Clears the form's callbacks so the form no longer calls into a destroyed window.
FormWindow::~FormWindow() {
    zoom::unlisten(zoomListener_);
    form_.onControlChanged = nullptr;
    form_.onWindowChanged = nullptr;
    form_.onFocusRequest = nullptr;
}

QWidget* FormWindow::widgetFor(const Control& control) {
    while (const Control* page = waitingPage(control)) fillPage(*page);
    return madeFor(control);
}

// Only looks up: unlike widgetFor, it never fills a page.
QWidget* FormWindow::madeFor(const Control& control) const {
    auto it = widgets_.find(&control);
    return it == widgets_.end() ? nullptr : it->second;
}

QWidget* FormWindow::widgetFor(std::string_view name) {
    Control* c = form_.find(name);
    return c == nullptr ? nullptr : widgetFor(*c);
}

// Centres the window's zoomed size in the screen's available area: a width of 800 pixels in an
// area 1920 wide starting at 0 puts the left edge at 560.
void FormWindow::centreOnScreen() {
    QScreen* s = screen();
    if (s == nullptr) return;
    QRect area = s->availableGeometry();
    const int w = zoom::toPixels(form_.width()), h = zoom::toPixels(form_.height());
    move(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2);
    placed_ = true;
}

void FormWindow::placeAt(QPoint topLeft) {
    move(topLeft);
    placed_ = true;
}

// Goes through forward so the size change is dispatched like any other change to the model.
void FormWindow::resizeForm(int width, int height) {
    forward(nullptr, [&] { form_.setSize(width, height); });
}

// Snaps the wanted percent to the nearest step, then caps it at the largest zoom that shows the
// main form whole on this screen. The main form's minimum size is used, or its size when it has
// none. Returns false when the result equals the current zoom, which the keys turn into a beep.
bool FormWindow::changeZoom(int wanted) {
    int percent = nearestZoom(wanted);
    // Never more than shows the main window whole, at its smallest, on this
    // window's screen.
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        const Form& main = editor_.main;
        const Extent smallest{main.minWidth() > 0 ? main.minWidth() : main.width(),
                              main.minHeight() > 0 ? main.minHeight() : main.height()};
        percent = std::min(percent, largestZoomThatFits(smallest, {area.width(), area.height()}));
    }
    if (percent == zoom::percent()) return false;
    zoom::set(percent);
    return true;
}

// Rewrites every control, since its pixel geometry depends on the zoom, then fits the window to
// its screen and moves it back onto the screen.
void FormWindow::applyZoom() {
    {
        Syncing syncing(syncing_);
        for (const auto& control : form_.controls()) syncControl(*control);
    }
    const QScreen* s = screen();
    const QRect area = s != nullptr ? s->availableGeometry() : QRect();
    // A window that grows past its screen shrinks to fit it, as far as its
    // form allows.
    if (!area.isEmpty() && form_.minWidth() + form_.minHeight() > 0) {
        const int w = std::min(form_.width(), zoom::toUnits(area.width()));
        const int h = std::min(form_.height(), zoom::toUnits(area.height()));
        if (w != form_.width() || h != form_.height()) resizeForm(w, h);
    }
    syncWindow();
    // And it stays on its screen: its left and top edges first.
    if (isVisible() && !area.isEmpty()) {
        const QRect frame = frameGeometry();
        // Pulls the frame left until its right edge fits, but never past the area's left edge:
        // left 1500 and width 800 in an area from 0 to 1919 give x = min(1500, 1120) = 1120.
        const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
        const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
        if (x != frame.left() || y != frame.top()) move(x, y);
    }
}

// --- building ---

void FormWindow::make(Control& c) {
    // Registers the widget first, because syncControl and children created later find it through
    // madeFor. Only named controls get signal wiring.
    QWidget* w = create(c);
    widgets_[&c] = w;
    syncControl(c);
    if (!c.name.empty()) wire(c, w);
}

// Checks every ancestor and keeps the last one found, which is the outermost waiting page.
const Control* FormWindow::waitingPage(const Control& c) const {
    // The outermost: a page inside a page waits for that one first.
    const Control* waiting = nullptr;
    for (const Control* p = c.parent; p != nullptr; p = p->parent) {
        if (waitingPages_.contains(p)) waiting = p;
    }
    return waiting;
}

void FormWindow::fillPage(const Control& page) {
    // Erasing nothing means the page was already filled, so repeated show events do no work.
    if (waitingPages_.erase(&page) == 0) return;
    {
        Syncing syncing(syncing_);
        // Makes every control no longer held back, inside and outside this page alike, and skips
        // those already made.
        for (const auto& control : form_.controls()) {
            if (madeFor(*control) == nullptr && waitingPage(*control) == nullptr) make(*control);
        }
    }
    if (QWidget* w = madeFor(page)) {
        // The new fields of the main window refuse drops, as the first ones do.
        if (onClose_ == OnClose::EndProgram) refuseDrops(*w);
    }
    orderTabs(page);
}

// Moves the Tab stops inside a page just filled so they follow the page in the focus chain.
void FormWindow::orderTabs(const Control& page) {
    QWidget* pageWidget = madeFor(page);
    if (pageWidget == nullptr) return;
    // Made last, the page's widgets stand last in the window's focus chain,
    // behind the widgets the form puts after the page. Those that Tab stops
    // at move to follow the page, which stands where the form put it.
    std::vector<QWidget*> late;
    // Walks the whole chain once, from the widget after the window back round to the window.
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (takesTab(w) && pageWidget->isAncestorOf(w)) late.push_back(w);
    }
    if (late.empty()) return;
    // Qt moves a widget only after one that takes the focus: the page does
    // for the while.
    const Qt::FocusPolicy policy = pageWidget->focusPolicy();
    pageWidget->setFocusPolicy(Qt::TabFocus);
    QWidget* before = pageWidget;
    for (QWidget* w : late) {
        // Chains each widget after the one before, starting from the page, so their order among
        // themselves stays as found.
        QWidget::setTabOrder(before, w);
        before = w;
    }
    pageWidget->setFocusPolicy(policy);
}

QWidget* FormWindow::create(Control& c) {
    // Each widget is parented to its parent control's widget, or to the window when there is no
    // parent control or its widget is not made yet.
    QWidget* parent = c.parent != nullptr ? madeFor(*c.parent) : this;
    if (parent == nullptr) parent = this;
    switch (c.kind) {
    case ControlKind::Edit: return new FieldEdit(parent);
    case ControlKind::Colour: return new Swatch(parent);
    case ControlKind::Caption:
        if (isViewCaption(c)) return new OverlayCaption(parent);
        return new Panel(parent);
    case ControlKind::Button: {
        if (isBadge(c)) return new Badge(parent);
        auto* button = new QPushButton(parent);
        // Turned off so a focused button does not become the default one; Return is handled in
        // keyPressEvent through returnButton.
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::UpDown: return new ArrowPair(parent);
    case ControlKind::Check: return new QCheckBox(parent);
    case ControlKind::Choice:
        switch (c.style) {
        case ChoiceStyle::Combo: return new QComboBox(parent);
        case ChoiceStyle::Radio: return new RadioChoice(parent);
        case ChoiceStyle::Pages: return new PageTabs(parent);
        case ChoiceStyle::List: return new RowList(parent);
        }
        // A style not listed falls through to the plain widget at the end.
        break;
    case ControlKind::Group: return new QGroupBox(parent);
    case ControlKind::Page: {
        auto* page = new QWidget;
        if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
            // addTab reparents the page into the tab widget.
            tabs->addTab(page, fromCp1252(c.caption));
            // A page not showing yet gets its widgets as it first shows.
            if (tabs->currentWidget() != page) {
                waitingPages_.insert(&c);
                // The lambda keeps a reference to the control, which must therefore outlive the
                // page widget.
                new ShowWatch(page, [this, &c] { fillPage(c); });
            }
        } else {
            page->setParent(parent);
        }
        return page;
    }
    case ControlKind::View:
        // The view's data folder is derived from the program's own directory.
        return new ViewControl(editor_, ownDataFolder(QCoreApplication::applicationDirPath().toStdString()), parent);
    case ControlKind::Rule: return new Rule(parent);
    }
    return new QWidget(parent);
}

// Each kind's user signals reach the form's user methods through forward. These signals pass only
// outside a sync, because Qt emits some of them for changes made from the model too.
void FormWindow::wire(Control& c, QWidget* w) {
    switch (c.kind) {
    case ControlKind::Edit: {
        auto* edit = static_cast<FieldEdit*>(w);
        // The field offers each key press to typeKey first; a true result keeps the key from the
        // line edit.
        edit->takeKey = [this, &c](const QKeyEvent& event) { return typeKey(c, event); };
        connect(edit, &QLineEdit::textEdited, this, [this, &c](const QString& text) {
            // textEdited comes only from the user's typing, never from setText, and the field's
            // whole text goes to the form.
            if (syncing_ == 0) forward(&c, [&] { form_.userEdit(c, toCp1252(text)); });
        });
        relayMouse(c, w);
        // A field whose value follows the mouse says so.
        if (c.on.move) w->setCursor(Qt::SizeHorCursor);
        break;
    }
    case ControlKind::View:
        relayMouse(c, w);
        if (c.on.press) w->setCursor(Qt::SizeAllCursor);  // the camera moves with the mouse
        break;
    case ControlKind::Colour:
    case ControlKind::Caption:
        relayMouse(c, w);
        break;
    case ControlKind::Button:
        connect(static_cast<QPushButton*>(w), &QPushButton::clicked, this, [this, &c] {
            if (syncing_ == 0) forward(&c, [&] { form_.userClick(c); });
        });
        break;
    case ControlKind::Check:
        connect(static_cast<QCheckBox*>(w), &QCheckBox::clicked, this, [this, &c] {
            if (syncing_ == 0) forward(&c, [&] { form_.userClick(c); });
        });
        break;
    case ControlKind::UpDown:
        connect(static_cast<ArrowPair*>(w), &ArrowPair::arrow, this, [this, &c](bool up) {
            if (syncing_ == 0) forward(&c, [&] { form_.userArrow(c, up); });
        });
        break;
    case ControlKind::Choice: {
        auto choose = [this, &c](int index) {
            if (syncing_ == 0) forward(&c, [&] { form_.userChoose(c, index); });
        };
        switch (c.style) {
        case ChoiceStyle::Combo: connect(static_cast<QComboBox*>(w), &QComboBox::activated, this, choose); break;
        case ChoiceStyle::Radio: connect(static_cast<RadioChoice*>(w), &RadioChoice::chosen, this, choose); break;
        // currentChanged also fires when syncControl sets the index, which the syncing_ check
        // keeps from reaching the form.
        case ChoiceStyle::Pages: connect(static_cast<QTabWidget*>(w), &QTabWidget::currentChanged, this, choose); break;
        case ChoiceStyle::List: {
            auto* rows = static_cast<RowList*>(w);
            connect(rows, &RowList::chosen, this, choose);
            // The press that selected the row came first, as its choice.
            connect(rows, &RowList::opened, this, [this, &c] {
                if (syncing_ == 0) forward(&c, [&] { form_.userDoubleClick(c, false); });
            });
            break;
        }
        }
        break;
    }
    case ControlKind::Group:
    case ControlKind::Page:
    case ControlKind::Rule:
        break;
    }
}

// Press, click and double click name the control and rewrite it afterwards; move and release go to
// the form with no control. The context menu is held back for controls with a press handler.
void FormWindow::relayMouse(Control& c, QWidget* w) {
    auto* relay = new MouseRelay(w);
    relay->press = [this, &c](MouseButton b) { forward(&c, [&] { form_.userPress(c, b); }); };
    relay->move = [this] { forward(nullptr, [&] { form_.userMove(); }); };
    relay->release = [this] { forward(nullptr, [&] { form_.userRelease(); }); };
    relay->click = [this, &c] { forward(&c, [&] { form_.userClick(c); }); };
    relay->doubleClick = [this, &c] { forward(&c, [&] { form_.userDoubleClick(c, false); }); };
    relay->holdContextMenu = [&c] { return static_cast<bool>(c.on.press); };
}

std::optional<WindowKey> FormWindow::windowKeyOf(const QKeyEvent& event) {
    // The keypad flag is dropped so its plus and minus count as the main keys'; Meta counts as
    // Alt.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    KeyChord chord;
    chord.ctrl = (mods & Qt::ControlModifier) != 0;
    chord.shift = (mods & Qt::ShiftModifier) != 0;
    chord.alt = (mods & (Qt::AltModifier | Qt::MetaModifier)) != 0;
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        chord.key = static_cast<char32_t>('A' + (key - Qt::Key_A));
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        chord.key = static_cast<char32_t>('0' + (key - Qt::Key_0));
    } else if (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus || key == Qt::Key_Underscore) {
        chord.key = static_cast<char32_t>(key);  // Qt's codes of these keys are their characters
    }
    // Any other key leaves the key at 0, which the shared rules never match.
    if (std::optional<WindowKey> k = varnisk::windowKeyOf(chord)) return k;
    // The platform's own keys besides.
    if (event.matches(QKeySequence::ZoomIn)) return WindowKey::ZoomIn;
    if (event.matches(QKeySequence::ZoomOut)) return WindowKey::ZoomOut;
    if (event.matches(QKeySequence::Undo)) return WindowKey::Undo;
    if (event.matches(QKeySequence::Redo)) return WindowKey::Redo;
    return std::nullopt;
}

// Returns true whenever the key is a window key, even when the zoom could not change, so the key
// goes no further.
bool FormWindow::runWindowKey(const QKeyEvent& event) {
    const std::optional<WindowKey> key = windowKeyOf(event);
    if (!key) return false;
    switch (*key) {
    case WindowKey::Undo: forward(nullptr, [&] { editor_.undo(); }); break;
    case WindowKey::Redo: forward(nullptr, [&] { editor_.redo(); }); break;
    case WindowKey::Changes: forward(nullptr, [&] { showChanges(editor_); }); break;
    // A beep at either end of the steps.
    case WindowKey::ZoomIn:
        if (!changeZoom(zoomIn(zoom::percent()))) editor_.ui.beep();
        break;
    case WindowKey::ZoomOut:
        if (!changeZoom(zoomOut(zoom::percent()))) editor_.ui.beep();
        break;
    // The first step is the 100 percent that the menu's Ctrl+0 names; there is no beep when it is
    // already set.
    case WindowKey::ActualSize: changeZoom(kZoomSteps.front()); break;
    case WindowKey::SavePreview: savePreviewImage(); break;
    }
    return true;
}

// Fills any page the control waits on, then brings the window forward only if it is shown. A
// field's whole text is selected so typing replaces it.
void FormWindow::focusControl(Control& c) {
    QWidget* w = widgetFor(c);
    if (w == nullptr) return;
    if (isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }
    w->setFocus(Qt::OtherFocusReason);
    if (auto* field = dynamic_cast<FieldEdit*>(w)) field->selectAll();
}

void FormWindow::lookAtGameFiles() {
    // Not while a dialog of a running operation waits for its answer (the
    // check's own message among them).
    if (QApplication::activeModalWidget() != nullptr || editor_.terminated()) return;
    // Runs as a dispatched operation like any user event.
    forward(nullptr, [&] { editor_.checkGameFiles(); });
}

// Adds one button per answer in the answers' order, so the clicked button's index maps through
// closeAnswerOf. A box closed with no button clicked gives the escape answer.
Editor::CloseAnswer FormWindow::askBeforeClosing() {
    const Question question = closeQuestion();
    QMessageBox box(QMessageBox::Warning, fromCp1252(question.title), fromCp1252(question.text), QMessageBox::NoButton,
                    this);
    std::vector<QPushButton*> buttons;
    for (const std::string& answer : question.answers) {
        buttons.push_back(box.addButton(fromCp1252(answer), QMessageBox::ActionRole));
    }
    box.setDefaultButton(buttons.at(static_cast<std::size_t>(question.defaultAnswer)));
    box.setEscapeButton(buttons.at(static_cast<std::size_t>(question.escapeAnswer)));
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) return closeAnswerOf(static_cast<int>(i));
    }
    return closeAnswerOf(question.escapeAnswer);
}

void FormWindow::savePreviewImage() {
    // A window that sets onSavePreview saves the preview its own way instead.
    if (onSavePreview) {
        onSavePreview();
        return;
    }
    // Without a widget named GLView there is nothing to save, and a beep says so.
    auto* view = dynamic_cast<ViewControl*>(widgetFor("GLView"));
    if (view == nullptr) {
        editor_.ui.beep();
        return;
    }
    forward(nullptr, [&] {
        varnisk::savePreviewImage(editor_, [view](const std::string& path) {
            // The frame is read back from the view and converted to 8-bit RGBA.
            const QImage frame = view->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
            std::vector<std::uint8_t> rgba(static_cast<std::size_t>(frame.width()) * frame.height() * 4);
            // Copied row by row so the buffer holds exactly width times 4 bytes per row: 320 by
            // 239 makes 305920 bytes.
            for (int y = 0; y < frame.height(); ++y) {
                const uchar* line = frame.constScanLine(y);
                std::copy(line, line + frame.width() * 4, rgba.begin() + static_cast<std::ptrdiff_t>(y) * frame.width() * 4);
            }
            writePng(path, frame.width(), frame.height(), rgba);
        });
    });
}

// Returns true when the key is handled here and false to leave it to the line edit.
bool FormWindow::typeKey(Control& c, const QKeyEvent& event) {
    // Undo, redo and the list of changes are the windows' keys, not the field's own.
    if (runWindowKey(event)) return true;
    // Shortcuts (copy, paste) and keys that type nothing go to the line edit.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    auto* edit = static_cast<FieldEdit*>(widgetFor(c));
    // Negative selection values are clamped to 0.
    const auto from = static_cast<std::size_t>(std::max(0, edit->selectionFrom()));
    const auto size = static_cast<std::size_t>(std::max(0, edit->selectionSize()));
    if (event.key() == Qt::Key_Delete) {
        if (event.modifiers() & Qt::ShiftModifier) return false;  // Shift+Delete cuts
        typeAt(c, [&] { return form_.userDeleteAt(c, from, size); });
        return true;
    }
    char32_t code = 0;
    if (event.key() == Qt::Key_Backspace) {
        // Backspace goes to the code page conversion and to the form as character 8.
        code = 8;
    } else {
        QList<uint> codes = event.text().toUcs4();
        // Keys that type no single character, such as the arrows, stay with the line edit.
        if (codes.size() != 1) return false;
        code = codes.front();
    }
    const int byte = unicodeToCp1252(code);
    if (byte < 0) {  // the program's code page has no such character
        editor_.ui.beep();
        return true;
    }
    const char typed = static_cast<char>(byte);
    if (code != 8 && (code < 0x20 || code == 0x7F)) {
        // Return, Escape: the filter judges them; one it lets pass is the
        // line edit's (it types nothing).
        char result = 0;
        forward(&c, [&] { result = form_.userKey(c, typed); });
        // A non-zero result is the key let through, and false hands it to the line edit.
        return result == 0;
    }
    typeAt(c, [&] { return form_.userTypeKeyAt(c, typed, from, size); });
    return true;
}

// typingInto_ marks this field while the edit is dispatched, so syncControl writes its new text as
// an undoable edit; the outer value is restored for nested calls. The returned position is clamped
// to the text: 7 in a 5-character text puts the cursor at 5.
void FormWindow::typeAt(Control& c, const std::function<std::optional<std::size_t>()>& key) {
    std::optional<std::size_t> cursor;
    const Control* outer = typingInto_;
    typingInto_ = &c;
    forward(&c, [&] { cursor = key(); });
    typingInto_ = outer;
    auto* edit = static_cast<FieldEdit*>(widgetFor(c));
    if (!cursor || edit == nullptr) return;  // nothing changed: the selection stays
    // Moving the cursor is a write from the model, so its signals must not come back.
    Syncing syncing(syncing_);
    const auto length = static_cast<std::size_t>(edit->text().size());
    edit->setCursorPosition(static_cast<int>(std::min(*cursor, length)));
}

// --- model to widget ---

void FormWindow::syncControl(Control& c) {
    QWidget* w = madeFor(c);
    // A control in a page not yet filled has no widget and is skipped.
    if (w == nullptr) return;
    Syncing syncing(syncing_);
    w->setEnabled(c.enabled);
    const QString hint = fromCp1252(c.hint);
    // A panel or field shows its hint, or else a text too wide for it, as
    // its tooltip; a marked control without a hint its mark's note.
    if (auto* panel = dynamic_cast<Panel*>(w)) {
        panel->setHint(hint);
    } else if (auto* field = dynamic_cast<FieldEdit*>(w)) {
        field->setHint(hint);
        field->setMark(c.mark, fromCp1252(c.markNote));
        field->setHighlighted(c.highlighted);
    } else if (const QString tip = hint.isEmpty() ? fromCp1252(c.markNote) : hint; w->toolTip() != tip) {
        w->setToolTip(tip);
    }
    // Pages are placed and shown by their tab widget, so their bounds and visibility are left
    // alone.
    if (c.kind != ControlKind::Page) {
        // Bounds are in form units and are scaled to pixels at the current zoom.
        const QRect bounds = zoom::toPixels(c.bounds);
        if (w->geometry() != bounds) w->setGeometry(bounds);
        w->setVisible(c.visible);
    }
    switch (c.kind) {
    case ControlKind::Edit: {
        auto* edit = static_cast<FieldEdit*>(w);
        // Setting the limit writes the text again, which sends the cursor to
        // the end: only a new limit is set.
        const int maxLength = c.maxLength > 0 ? c.maxLength : 32767;
        if (edit->maxLength() != maxLength) edit->setMaxLength(maxLength);
        if (edit->alignment() != toQtAlignment(c.align)) {
            edit->setAlignment(toQtAlignment(c.align));
            edit->refit();
        }
        const QString text = fromCp1252(c.text);
        // typingInto_ tells the user's key apart from any other change to the text.
        if (edit->text() != text && typingInto_ == &c) {
            edit->showEdit(text);  // the key typed: an edit the user can undo
        } else if (edit->text() != text) {
            // Another change keeps the cursor where it was, clamped to the new text, but only in
            // the focused field.
            int cursor = edit->cursorPosition();
            edit->setText(text);
            if (edit->hasFocus()) edit->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
        }
        break;
    }
    case ControlKind::Colour: {
        auto* swatch = static_cast<Swatch*>(w);
        swatch->setColour(toQColor(c.colour));
        swatch->setMark(c.mark);
        break;
    }
    case ControlKind::Caption: {
        auto* panel = static_cast<Panel*>(w);
        panel->setBevel(c.bevel);
        panel->setAlignment(toQtAlignment(c.align));
        panel->setCaption(fromCp1252(c.caption));
        if (isViewCaption(c)) panel->raise();  // above the preview
        break;
    }
    case ControlKind::Button:
        static_cast<QPushButton*>(w)->setText(fromCp1252(c.caption));
        // A badge stays above the preview it sits over.
        if (isBadge(c) && c.visible) w->raise();
        break;
    case ControlKind::UpDown: {
        auto* arrows = static_cast<ArrowPair*>(w);
        arrows->setHorizontal(c.horizontal);
        arrows->setMark(c.mark);
        break;
    }
    case ControlKind::Check: {
        auto* box = static_cast<QCheckBox*>(w);
        box->setText(fromCp1252(c.caption));
        box->setChecked(c.checked);
        break;
    }
    case ControlKind::Choice:
        switch (c.style) {
        case ChoiceStyle::Combo: {
            auto* box = static_cast<QComboBox*>(w);
            QStringList items = toItems(c.items);
            // Refilled only when the items differ, so the list keeps its state otherwise.
            if (itemsOf(*box) != items) {
                box->clear();
                box->addItems(items);
            }
            box->setCurrentIndex(c.index);
            break;
        }
        case ChoiceStyle::Radio: {
            auto* radio = static_cast<RadioChoice*>(w);
            radio->setItems(toItems(c.items));
            radio->setIndex(c.index);
            break;
        }
        case ChoiceStyle::Pages: {
            auto* tabs = static_cast<QTabWidget*>(w);
            // An index outside the tabs is ignored.
            if (c.index >= 0 && c.index < tabs->count()) tabs->setCurrentIndex(c.index);
            break;
        }
        case ChoiceStyle::List: {
            auto* rows = static_cast<RowList*>(w);
            rows->setHeads(toItems(c.columns));
            rows->setRows(toItems(c.items));
            rows->setIndex(c.index);
            break;
        }
        }
        break;
    case ControlKind::Group:
        static_cast<QGroupBox*>(w)->setTitle(fromCp1252(c.caption));
        break;
    case ControlKind::Page:
        // A page's caption is its tab's text in the parent's tab widget.
        if (auto* tabs = qobject_cast<QTabWidget*>(c.parent != nullptr ? madeFor(*c.parent) : nullptr)) {
            int index = tabs->indexOf(w);
            if (index >= 0) tabs->setTabText(index, fromCp1252(c.caption));
        }
        break;
    case ControlKind::View:
    case ControlKind::Rule:
        break;
    }
}

// Writes the form's caption, size and visibility to the window. The form's size includes the
// frame, which is subtracted before scaling to the client size.
void FormWindow::syncWindow() {
    Syncing syncing(syncing_);
    setWindowTitle(fromCp1252(form_.caption()));
    const QSize client(zoom::toPixels(form_.width() - kFrameWidth), zoom::toPixels(form_.height() - kFrameHeight));
    // A form with a minimum can be resized down to it; one without is fixed at its size.
    if (form_.minWidth() > 0 || form_.minHeight() > 0) {
        setMinimumSize(zoom::toPixels(std::max(0, form_.minWidth() - kFrameWidth)),
                       zoom::toPixels(std::max(0, form_.minHeight() - kFrameHeight)));
        if (size() != client) resize(client);
    } else if (size() != client || minimumSize() != client || maximumSize() != client) {
        setFixedSize(client);  // a window without a minimum is a dialog of one size
    }
    if (form_.visible()) {
        if (!isVisible()) {
            // The first show centres the window unless it was already placed.
            if (!placed_) centreOnScreen();
            show();
            raise();
            activateWindow();
        } else if (form_.raiseCount() != raiseCount_) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            raise();
            activateWindow();
        }
    } else if (isVisible()) {
        hide();
    }
    raiseCount_ = form_.raiseCount();
}

// --- user to model ---

void FormWindow::forward(Control* c, const std::function<void()>& event) {
    // Every user event runs as an editor operation. The control is rewritten afterwards, since the
    // model may have kept a value other than the one typed, and the program quits once the editor
    // has terminated.
    editor_.dispatch(event);
    if (c != nullptr) syncControl(*c);
    if (editor_.terminated()) QCoreApplication::quit();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Converts the client size back to form units plus the frame; the equality check stops a
    // resize made by syncWindow from coming back as a change.
    const int w = zoom::toUnits(width()) + kFrameWidth, h = zoom::toUnits(height()) + kFrameHeight;
    if (w != form_.width() || h != form_.height()) forward(nullptr, [&] { form_.setSize(w, h); });
}

void FormWindow::closeEvent(QCloseEvent* event) {
    if (onClose_ == OnClose::EndProgram) {
        // Edits neither exported nor saved are not lost without a word.
        if (!editor_.terminated() && !editor_.mayClose([this] { return askOnClose(); })) {
            event->ignore();
            return;
        }
        event->accept();
        QCoreApplication::quit();
        return;
    }
    // Qt never closes windows other than the main one: the form hides, and syncWindow then hides
    // the window.
    event->ignore();
    forward(nullptr, [&] { form_.hide(); });
}

// The items' shortcuts name the keys that runWindowKey handles. Zoom In and Zoom Out are disabled
// at the last and first steps.
void FormWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* in = menu.addAction(QStringLiteral("Zoom In"));
    in->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    in->setEnabled(zoom::percent() < kZoomSteps.back());
    connect(in, &QAction::triggered, this, [this] { changeZoom(zoomIn(zoom::percent())); });
    QAction* out = menu.addAction(QStringLiteral("Zoom Out"));
    out->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    out->setEnabled(zoom::percent() > kZoomSteps.front());
    connect(out, &QAction::triggered, this, [this] { changeZoom(zoomOut(zoom::percent())); });
    menu.addSeparator();
    QMenu* steps = menu.addMenu(QStringLiteral("Zoom"));
    for (int step : kZoomSteps) {
        QAction* a = steps->addAction(QStringLiteral("%1 %").arg(step));
        a->setCheckable(true);
        a->setChecked(step == zoom::percent());
        if (step == kZoomSteps.front()) a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
        connect(a, &QAction::triggered, this, [this, step] { changeZoom(step); });
    }
    menu.addSeparator();
    QAction* picture = menu.addAction(QString::fromUtf8(kSavePreviewCaption));
    picture->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(picture, &QAction::triggered, this, [this] { savePreviewImage(); });
    menu.exec(event->globalPos());
    event->accept();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
    if (runWindowKey(*event)) {
        event->accept();
        return;
    }
    // Escape and Return get their own handling only in a window that hides its form on closing,
    // and only with no modifier besides the keypad's.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (onClose_ != OnClose::HideForm || !plain) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();  // through closeEvent, as the title bar's close button
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Control* only = returnButton(form_);
        if (auto* button = only != nullptr ? qobject_cast<QPushButton*>(widgetFor(*only)) : nullptr) {
            event->accept();
            button->click();  // as the user's click: the model hears it
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// Accepts exactly one local file whose name passes isValueSetName; anything else gives nullopt.
std::optional<std::string> FormWindow::droppedValueSet(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
    const std::string path = toPath(urls.first().toLocalFile());
    if (path.empty() || !isValueSetName(path)) return std::nullopt;
    return path;
}

void FormWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only the main window takes drops.
    if (onClose_ == OnClose::EndProgram && droppedValueSet(event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void FormWindow::dropEvent(QDropEvent* event) {
    const std::optional<std::string> path = onClose_ == OnClose::EndProgram ? droppedValueSet(event->mimeData()) : std::nullopt;
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The load runs once the drop is over: a message it shows must not hold
    // the program the file came from.
    QMetaObject::invokeMethod(
        this, [this, file = *path] { forward(nullptr, [&] { loadDroppedFile(editor_, file); }); }, Qt::QueuedConnection);
}

}  // namespace varnisk::app
