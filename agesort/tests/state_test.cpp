// The person list window as a state machine: sequences of user actions drawn
// from fixed seeds (adds of texts of every shape, Show, Удалить and Удалить
// весь список with their warnings answered either way, clicks, the wheel and
// keys in the list, window sizes), each followed by a check of everything the
// window shows against a model the test keeps itself: a plain vector of the
// persons in list order, the boxes, the highlighted and the current row, the
// top row in view and the focus. The real widgets, the real dialogs.
//
// STATE_SEQUENCES (default 4) sequences of STATE_STEPS (default 700) steps
// each, from seed STATE_SEED (default 1) on.
#include "agesort/form1.h"
#include "agesort/tests/window_fixture.h"

#include "platform/testing/dialog_answerer.h"
#include "platform/testing/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace agesort {

using platform::DialogIcon;
using platform::testing::DialogAnswerer;
using platform::testing::SeenDialog;

namespace {

int EnvOr(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// The Cyrillic code page, for the characters the sequences type; nullopt for
// one it lacks.
std::optional<char> CodePageByte(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x20 && u <= 0x7E) return static_cast<char>(u);
    if (u >= 0x410 && u <= 0x44F) return static_cast<char>(0xC0 + (u - 0x410));
    if (u == 0x401) return static_cast<char>(0xA8); // Ё
    if (u == 0x451) return static_cast<char>(0xB8); // ё
    if (u == 0x2116) return static_cast<char>(0xB9); // №
    return std::nullopt;
}

std::string Bytes(const QString& text)
{
    std::string bytes;
    for (QChar c : text) bytes += *CodePageByte(c);
    return bytes;
}

// What a box keeps of typed text: the characters of the code page, at most 20.
QString Kept(const QString& typed)
{
    QString kept;
    for (QChar c : typed)
        if (CodePageByte(c) && kept.size() < 20) kept += c;
    return kept;
}

bool ByteLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

int Distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

struct Person {
    QString age, pol;
    QString Line() const { return age + " " + pol; }
};

struct Expected {
    QString title;
    DialogIcon icon;
    QString text;
    QStringList buttons;
};

const QStringList kOk{"OK"};
const QStringList kOkCancel{"OK", "Cancel"};

Expected Information(const QString& text) { return {"Information", DialogIcon::Information, text, kOk}; }
Expected Error(const QString& text) { return {"Error", DialogIcon::Error, text, kOk}; }
Expected Warning(const QString& text) { return {"Warning", DialogIcon::Warning, text, kOkCancel}; }

QString Removed(const QString& age, const QString& pol)
{
    return "Узел\rВозраст: " + age + "\rПол: " + pol + "\rудален из списка. ";
}

QString NotFound(const QString& age, const QString& pol)
{
    return "Узел\rВозраст: " + age + "\rПол: " + pol + "\rв списке не найден.";
}

// Each row as it is painted: its text, where, and how.
class PaintRecorder : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    struct Row {
        int row;
        QString text;
        QRect rect;
        bool selected, focused;
    };
    mutable std::vector<Row> painted;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painted.push_back({index.row(), index.data().toString(), option.rect,
                           option.state.testFlag(QStyle::State_Selected), option.state.testFlag(QStyle::State_HasFocus)});
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// Texts of many shapes: the order's edge cases, duplicates, empty texts,
// 20 characters and more, characters the code page lacks.
const QString kAges[] = {"9", "10", "100", "1", "0", "09", "90", "99", "", " ", " 5", "5 ", "3 0", "20", "2",
                         "ёж", "Ёж", "е", "я", "ЯЯ", "А", "а", "Z", "z", "~", "№1", "двадцать",
                         "12345678901234567890", "123456789012345678901234", "жжжжжжжжжжжжжжжжжжжж",
                         "жжжжжжжжжжжжжжжжжжжжжжж", "☺5", "4日"};
const QString kPols[] = {"М", "Ж", "мужской", "женский", "", " ", "м", "ж", "Ёж", "M", "x y",
                         "мужскоймужскоймужско", "мужскоймужскоймужской", "ß", "Ω Ж"};
const QString kAlphabet = "0123456789     abcxyzXYZ~-.АБВЖЯабвжяЁё№☺";

class StateMachine : public AgesortWindowFixture {
protected:
    void SetUp() override
    {
        AgesortWindowFixture::SetUp();
        // A character typed in the list starts a new search by first
        // characters once this many milliseconds passed since the last one
        // (Search waits longer), so that no search depends on how quickly the
        // steps come.
        QApplication::setKeyboardInputInterval(0);
        ASSERT_EQ(QApplication::keyboardInputInterval(), 0);
    }

    void NewWindow()
    {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        recorder_ = new PaintRecorder(form->Persons);
        form->Persons->setItemDelegate(recorder_);
        persons_.clear();
        age_.clear();
        pol_.clear();
        current_ = -1;
        highlighted_ = false;
        currentSet_ = false;
        top_ = 0;
        focus_ = form->Age;
    }

    // -- reading the window --------------------------------------------------
    QListView* List() const { return form->Persons; }
    int RowHeight() const { return List()->sizeHintForRow(0) > 0 ? List()->sizeHintForRow(0) : 1; }
    int RowsInView() const { return std::max(1, List()->viewport()->height() / RowHeight()); }
    int MaxTop() const { return std::max(0, static_cast<int>(persons_.size()) - RowsInView()); }
    int Count() const { return static_cast<int>(persons_.size()); }

    // -- the model's rules -----------------------------------------------------
    void ScrollIntoView(int row)
    {
        if (row < top_)
            top_ = row;
        else if (row >= top_ + RowsInView())
            top_ = row - RowsInView() + 1;
    }

    // The highlight moves to row, which is picked; the view scrolls to it when
    // it became current.
    void HighlightRow(int row)
    {
        if (row != current_) ScrollIntoView(row);
        current_ = row;
        highlighted_ = true;
        age_ = persons_[row].age;
        pol_ = persons_[row].pol;
    }

    void FocusList(Qt::FocusReason reason)
    {
        if (focus_ == List()) return;
        // Coming in by the keyboard with no current person makes the first one
        // current, not highlighted.
        if (reason != Qt::MouseFocusReason && current_ < 0 && !currentSet_ && Count() > 0) current_ = 0;
        focus_ = List();
    }

    void InsertPerson(const QString& age, const QString& pol)
    {
        const std::string key = Bytes(age);
        const auto at = std::find_if(persons_.begin(), persons_.end(),
                                     [&](const Person& p) { return !ByteLess(key, Bytes(p.age)); });
        const int row = static_cast<int>(at - persons_.begin());
        persons_.insert(at, {age, pol});
        if (current_ >= row) ++current_;
        if (row < top_) ++top_;
    }

    void RemovePerson(int row)
    {
        persons_.erase(persons_.begin() + row);
        if (current_ == row) {
            // The person after it becomes current, or the one before at the
            // end; none is highlighted.
            current_ = row < Count() ? row : row - 1;
            highlighted_ = false;
        } else if (current_ > row) {
            --current_;
        }
        if (row < top_) --top_;
        top_ = std::min(top_, MaxTop());
    }

    std::optional<int> FindPerson(const QString& age, const QString& pol) const
    {
        for (int r = 0; r < Count(); ++r)
            if (persons_[r].age == age && persons_[r].pol == pol) return r;
        return std::nullopt;
    }

    QString ShowText() const
    {
        if (persons_.empty()) return "В списке нет элементов.";
        QString text = "Список:\r";
        for (const Person& p : persons_) text += p.Line() + "\r";
        return text;
    }

    // -- acting as a user --------------------------------------------------
    QString RandomText(std::mt19937& rng, bool age)
    {
        const int kind = std::uniform_int_distribution<>(0, 9)(rng);
        if (kind < 3 && !persons_.empty()) { // one the list holds: duplicates, same age other sex
            const Person& p = persons_[std::uniform_int_distribution<>(0, Count() - 1)(rng)];
            return age ? p.age : p.pol;
        }
        if (kind < 5) {
            if (age) return kAges[std::uniform_int_distribution<std::size_t>(0, std::size(kAges) - 1)(rng)];
            return kPols[std::uniform_int_distribution<std::size_t>(0, std::size(kPols) - 1)(rng)];
        }
        if (kind < 8 && age) return QString::number(std::uniform_int_distribution<>(0, 1000)(rng));
        QString text;
        const int length = std::uniform_int_distribution<>(0, kind == 9 ? 24 : 6)(rng);
        for (int i = 0; i < length; ++i)
            text += kAlphabet[std::uniform_int_distribution<qsizetype>(0, kAlphabet.size() - 1)(rng)];
        return text;
    }

    // Clicks into the box, selects what it holds and types over it.
    void TypeInto(QLineEdit* box, const QString& text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        platform::testing::TypeText(box, text);
        QString& held = box == form->Age ? age_ : pol_;
        // Any change typed lets go of the highlight.
        if (!held.isEmpty() || !Kept(text).isEmpty()) highlighted_ = false;
        held = Kept(text);
        focus_ = box;
    }

    void TypeBoth(const QString& age, const QString& pol)
    {
        TypeInto(form->Age, age);
        TypeInto(form->Pol, pol);
        log_ += " typed '" + age + "' '" + pol + "'";
    }

    // Runs what acts, answering the dialogs it opens; they must be those expected.
    template <class Act>
    void Expect(const std::vector<Expected>& expected, const QStringList& answers, Act act)
    {
        DialogAnswerer answerer(answers);
        act();
        const QList<SeenDialog>& seen = answerer.seen();
        // The window is active again once the window system says so.
        if (!seen.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        }
        ASSERT_EQ(seen.size(), static_cast<qsizetype>(expected.size())) << "dialogs shown";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const SeenDialog& d = seen[static_cast<qsizetype>(i)];
            const Expected& e = expected[i];
            EXPECT_EQ(d.title, e.title);
            EXPECT_EQ(d.icon, e.icon);
            EXPECT_EQ(d.iconShown, e.icon != DialogIcon::None);
            EXPECT_EQ(d.text, e.text);
            EXPECT_EQ(d.buttons, e.buttons);
            EXPECT_EQ(d.defaultButton, "OK");
            EXPECT_TRUE(d.modal);
        }
    }

    void Click(QPushButton* button, const std::vector<Expected>& expected, const QStringList& answers)
    {
        Expect(expected, answers, [&] { QTest::mouseClick(button, Qt::LeftButton); });
    }

    void Add(std::mt19937& rng)
    {
        TypeBoth(RandomText(rng, true), RandomText(rng, false));
        const bool byReturn = std::bernoulli_distribution(0.2)(rng);
        log_ += byReturn ? ", Return in ПОЛ" : ", Добавить";
        if (byReturn)
            Expect({}, {}, [&] { QTest::keyClick(form->Pol, Qt::Key_Return); });
        else
            Click(form->Add, {}, {});
        InsertPerson(age_, pol_);
        Emptied();
    }

    void Show(std::mt19937& rng)
    {
        const QString answer = std::bernoulli_distribution(0.5)(rng) ? "OK" : "<Escape>";
        log_ += "Показать, " + answer;
        Click(form->Show, {{"agesort", DialogIcon::None, ShowText(), kOk}}, {answer});
        focus_ = form->Show;
    }

    QString WarningAnswer(std::mt19937& rng)
    {
        static const QString answers[] = {"OK", "OK", "OK", "OK", "Cancel", "<Escape>", "<Close>"};
        return answers[std::uniform_int_distribution<>(0, 6)(rng)];
    }

    void Del(std::mt19937& rng)
    {
        const int how = std::uniform_int_distribution<>(0, 3)(rng);
        if (how == 0 && !persons_.empty()) { // someone the list holds, typed
            const Person& p = persons_[std::uniform_int_distribution<>(0, Count() - 1)(rng)];
            TypeBoth(p.age, p.pol);
        } else if (how == 1) {
            TypeBoth(RandomText(rng, true), RandomText(rng, false));
        } // else the boxes as they are: a person picked, or typed before
        RemoveAsDel(rng, form->Del, [&] { QTest::mouseClick(form->Del, Qt::LeftButton); });
    }

    // What Del does, by its button or by Delete in the list.
    template <class Act>
    void RemoveAsDel(std::mt19937& rng, QWidget* from, Act act)
    {
        const QString warningAnswer = WarningAnswer(rng);
        const QString reportAnswer = std::bernoulli_distribution(0.8)(rng) ? "OK" : "<Escape>";
        const QString age = age_, pol = pol_;
        log_ += " Удалить '" + age + "' '" + pol + "'";
        focus_ = from;
        if (persons_.empty()) {
            log_ += ", empty";
            Expect({Error("Список пустой!")}, {reportAnswer}, act);
            return;
        }
        const std::optional<int> row = FindPerson(age, pol);
        if (!row) {
            log_ += ", not found";
            Expect({Error(NotFound(age, pol))}, {reportAnswer}, act);
        } else if (warningAnswer != "OK") {
            log_ += ", " + warningAnswer;
            Expect({Warning("Узел будет удален из списка!")}, {warningAnswer}, act);
            return;
        } else {
            log_ += QString(", row %1").arg(*row);
            Expect({Warning("Узел будет удален из списка!"), Information(Removed(age, pol))},
                   {warningAnswer, reportAnswer}, act);
            RemovePerson(*row);
        }
        Emptied();
    }

    // The boxes emptied by Add or Del, which lets go of the highlight.
    void Emptied()
    {
        age_.clear();
        pol_.clear();
        highlighted_ = false;
        focus_ = form->Age;
    }

    void DelAll(std::mt19937& rng)
    {
        const QString answer = WarningAnswer(rng);
        log_ += "Удалить весь список, " + answer;
        focus_ = form->DelAll;
        if (persons_.empty()) {
            Click(form->DelAll, {Error("Список пустой!")}, {"OK"});
        } else if (answer != "OK") {
            Click(form->DelAll, {Warning("Весь список будет удалён!")}, {answer});
        } else {
            Click(form->DelAll, {Warning("Весь список будет удалён!"), Information("Список удалён!")}, {"OK", "OK"});
            persons_.clear();
            current_ = -1;
            highlighted_ = false;
            currentSet_ = false;
            top_ = 0;
        }
    }

    QPoint RowCentre(int rowInView) const
    {
        return {List()->viewport()->width() / 3, rowInView * RowHeight() + RowHeight() / 2};
    }

    void ClickRow(std::mt19937& rng)
    {
        const int rows = RowsInView();
        const int inView = std::uniform_int_distribution<>(0, rows - 1)(rng);
        const int row = top_ + inView;
        const bool ctrl = std::bernoulli_distribution(0.1)(rng);
        log_ += QString(ctrl ? "Ctrl+click" : "click") + QString(" on row %1").arg(row);
        Expect({}, {}, [&] {
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                              RowCentre(inView));
        });
        FocusList(Qt::MouseFocusReason);
        if (row >= Count()) { // below the last person: the highlight let go of, the boxes as they were
            highlighted_ = false;
            return;
        }
        if (ctrl && highlighted_ && current_ == row) {
            highlighted_ = false; // let go of, the boxes as they were
            return;
        }
        current_ = row; // no scrolling: it is in view
        highlighted_ = true;
        age_ = persons_[row].age;
        pol_ = persons_[row].pol;
    }

    int MovedTo(Qt::Key key) const
    {
        const int rows = RowsInView();
        switch (key) {
        case Qt::Key_Up: return current_ - 1;
        case Qt::Key_Down: return current_ + 1;
        case Qt::Key_PageUp: return current_ - rows;
        case Qt::Key_PageDown: return current_ + rows;
        case Qt::Key_Home: return 0;
        default: return Count() - 1;
        }
    }

    void Key(std::mt19937& rng)
    {
        static const Qt::Key keys[] = {Qt::Key_Up,   Qt::Key_Down,     Qt::Key_Up,     Qt::Key_Down, Qt::Key_Home,
                                       Qt::Key_End,  Qt::Key_PageUp,   Qt::Key_PageDown, Qt::Key_Delete,
                                       Qt::Key_Delete, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
        const Qt::Key key = keys[std::uniform_int_distribution<std::size_t>(0, std::size(keys) - 1)(rng)];
        FocusList(Qt::TabFocusReason);
        List()->setFocus(Qt::TabFocusReason);
        log_ += "key " + QKeySequence(key).toString();
        if (key == Qt::Key_Delete) {
            if (!highlighted_) {
                Expect({}, {}, [&] { QTest::keyClick(List(), key); });
                return;
            }
            age_ = persons_[current_].age;
            pol_ = persons_[current_].pol;
            RemoveAsDel(rng, List(), [&] { QTest::keyClick(List(), key); });
            return;
        }
        if (key == Qt::Key_Space) QTest::qSleep(2); // past the search interval
        Expect({}, {}, [&] { QTest::keyClick(List(), key); });
        if (key == Qt::Key_Space) {
            // Space highlights the current person, then searches for a space
            // as a typed character does.
            if (current_ >= 0 && !highlighted_) HighlightRow(current_);
            Searched(" ");
            return;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (current_ >= 0) HighlightRow(current_);
            return;
        }
        if (Count() == 0) return;
        const int row = std::clamp(MovedTo(key), 0, Count() - 1);
        if (row != current_) HighlightRow(row);
    }

    // A character typed in the list finds the next person whose line starts
    // with it, from the one after the current, round to the top.
    void Search(std::mt19937& rng)
    {
        static const QString chars = "0123456789жЖaZ ";
        const QString c = chars[std::uniform_int_distribution<qsizetype>(0, chars.size() - 1)(rng)];
        FocusList(Qt::TabFocusReason);
        List()->setFocus(Qt::TabFocusReason);
        log_ += "search '" + c + "'";
        QTest::qSleep(2); // past the search interval
        Expect({}, {}, [&] { platform::testing::TypeText(List(), c); });
        if (c == " " && current_ >= 0 && !highlighted_) HighlightRow(current_); // the space key's own part
        Searched(c);
    }

    void Searched(const QString& c)
    {
        if (Count() == 0) return;
        const int start = current_ >= 0 ? (current_ + 1) % Count() : 0;
        for (int i = 0; i < Count(); ++i) {
            const int row = (start + i) % Count();
            if (persons_[row].Line().startsWith(c, Qt::CaseInsensitive)) {
                HighlightRow(row);
                currentSet_ = true;
                return;
            }
        }
    }

    // The program makes a person current, as a caller of the view would.
    void SetCurrent(std::mt19937& rng)
    {
        if (persons_.empty()) return;
        const int row = std::uniform_int_distribution<>(0, Count() - 1)(rng);
        log_ += QString("current set to row %1").arg(row);
        Expect({}, {}, [&] { List()->setCurrentIndex(List()->model()->index(row, 0)); });
        HighlightRow(row);
        currentSet_ = true;
    }

    void Wheel(std::mt19937& rng)
    {
        const int notches = std::uniform_int_distribution<>(-3, 3)(rng);
        log_ += QString("wheel %1").arg(notches);
        const QPoint at = RowCentre(0);
        QWheelEvent wheel(at, List()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(List()->viewport(), &wheel);
        // A notch scrolls some lines, never more than a page at once.
        const int rows = std::clamp(notches * QApplication::wheelScrollLines(), -RowsInView(), RowsInView());
        top_ = std::clamp(top_ - rows, 0, MaxTop());
    }

    void Resize(std::mt19937& rng)
    {
        const QSize least = form->minimumSize();
        const int pick = std::uniform_int_distribution<>(0, 5)(rng);
        QSize size(std::uniform_int_distribution<>(least.width(), 1600)(rng),
                   std::uniform_int_distribution<>(least.height(), 1200)(rng));
        if (pick == 0) size = least;
        if (pick == 1) size = {1600, 1200};
        log_ += QString("resize to %1 x %2").arg(size.width()).arg(size.height());
        form->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->size() == size; })) << "the window stays "
                                                                           << form->size().width() << " x "
                                                                           << form->size().height();
        top_ = std::min(top_, MaxTop());
    }

    // -- the check after every step -------------------------------------------------
    void CheckWindow()
    {
        // The model itself keeps the order the program must keep.
        for (int r = 1; r < Count(); ++r)
            ASSERT_FALSE(ByteLess(Bytes(persons_[r - 1].age), Bytes(persons_[r].age))) << "the model's order, row " << r;

        // What the window holds: the list and the view's rows.
        std::string listing;
        for (const Person& p : persons_) listing += Bytes(p.age) + ' ' + Bytes(p.pol) + '\r';
        const TListing held = form->List().ListText();
        EXPECT_EQ(held.count, Count());
        EXPECT_EQ(held.text, listing);
        const QAbstractItemModel* model = List()->model();
        ASSERT_EQ(model->rowCount(), Count());
        for (int r = 0; r < Count(); ++r) ASSERT_EQ(model->index(r, 0).data().toString(), persons_[r].Line()) << "row " << r;

        EXPECT_EQ(form->Age->text(), age_);
        EXPECT_EQ(form->Pol->text(), pol_);
        EXPECT_EQ(QApplication::focusWidget(), focus_)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");

        // The highlight and the current person.
        const QModelIndexList selected = List()->selectionModel()->selectedIndexes();
        if (highlighted_) {
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(selected[0].row(), current_);
        } else {
            EXPECT_TRUE(selected.isEmpty()) << "row " << selected[0].row() << " highlighted";
        }
        EXPECT_EQ(List()->currentIndex().isValid() ? List()->currentIndex().row() : -1, current_);

        // Whole rows, in the window, scrolled as the model says.
        const int rowHeight = RowHeight();
        const int rows = RowsInView();
        EXPECT_EQ(List()->viewport()->height() % rowHeight, 0);
        EXPECT_LE(List()->geometry().bottom(), form->height() - 1);
        const QScrollBar* bar = List()->verticalScrollBar();
        EXPECT_EQ(bar->maximum(), MaxTop());
        ASSERT_EQ(bar->value(), top_) << "the top row, of " << Count() << " in rows of " << rows << ", at most " << bar->maximum();

        // What is painted: the rows from the top one, each in its place, the
        // highlighted one alone in the highlight's colour.
        recorder_->painted.clear();
        const QImage image = List()->viewport()->grab().toImage();
        const int shown = std::min(rows, Count() - top_);
        ASSERT_EQ(static_cast<int>(recorder_->painted.size()), shown) << "rows painted";
        // The style shades the highlight a little where the focus is.
        const QColor highlight = List()->palette().color(QPalette::Active, QPalette::Highlight);
        const QColor base = List()->palette().color(QPalette::Active, QPalette::Base);
        const qreal ratio = image.devicePixelRatio();
        for (int k = 0; k < shown; ++k) {
            const PaintRecorder::Row& p = recorder_->painted[static_cast<std::size_t>(k)];
            const int row = top_ + k;
            EXPECT_EQ(p.row, row);
            EXPECT_EQ(p.text, persons_[row].Line());
            EXPECT_EQ(p.rect, QRect(0, k * rowHeight, List()->viewport()->width(), rowHeight));
            const bool isHighlighted = highlighted_ && row == current_;
            EXPECT_EQ(p.selected, isHighlighted) << "row " << row;
            EXPECT_EQ(p.focused, focus_ == List() && row == current_) << "row " << row;
            const QPoint probe((p.rect.right() - 2) * ratio, p.rect.center().y() * ratio);
            const QColor seen(image.pixel(probe));
            EXPECT_EQ(Distance(seen, highlight) < Distance(seen, base), isHighlighted)
                << "row " << row << " painted in " << seen.name().toStdString();
        }
    }

    void RunSequence(unsigned seed, int steps)
    {
        NewWindow();
        std::mt19937 rng(seed);
        std::deque<std::string> recent;
        // Add weighs most, so that the list grows to hundreds; every other
        // sequence removes everyone now and then and starts again.
        const double delAll = seed % 2 ? 0.1 : 1.5;
        const std::vector<double> weights = {45, 3, 9, delAll, 12, 18, 3, 2, 4, 2, 2};
        std::discrete_distribution<> action(weights.begin(), weights.end());
        int largest = 0;
        for (int step = 1; step <= steps; ++step) {
            log_ = QString("#%1 (%2 persons) ").arg(step).arg(Count());
            switch (action(rng)) {
            case 0: Add(rng); break;
            case 1: Show(rng); break;
            case 2: Del(rng); break;
            case 3: DelAll(rng); break;
            case 4: ClickRow(rng); break;
            case 5: Key(rng); break;
            case 6: Search(rng); break;
            case 7: SetCurrent(rng); break;
            case 8: Wheel(rng); break;
            case 9: Resize(rng); break;
            default: TypeBoth(RandomText(rng, true), RandomText(rng, false)); break;
            }
            recent.push_back(log_.toStdString());
            if (recent.size() > 25) recent.pop_front();
            if (!HasFailure()) CheckWindow();
            if (HasFailure()) {
                std::string trail;
                for (const std::string& line : recent) trail += "\n  " + line;
                ADD_FAILURE() << "seed " << seed << ", step " << step << "; the last steps:" << trail;
                return;
            }
            largest = std::max(largest, Count());
        }
        std::cout << "seed " << seed << ": " << steps << " steps, " << Count() << " persons at the end, "
                  << largest << " at most\n";
    }

    PaintRecorder* recorder_ = nullptr;
    std::vector<Person> persons_;
    QString age_, pol_;
    int current_ = -1;
    bool highlighted_ = false;
    bool currentSet_ = false; // the view's current was set by the program or a search
    int top_ = 0;
    QWidget* focus_ = nullptr;
    QString log_;
};

TEST_F(StateMachine, EveryStepShowsWhatTheModelHolds)
{
    const int sequences = EnvOr("STATE_SEQUENCES", 4);
    const int steps = EnvOr("STATE_STEPS", 700);
    const int first = EnvOr("STATE_SEED", 1);
    for (int s = 0; s < sequences && !HasFailure(); ++s) RunSequence(static_cast<unsigned>(first + s), steps);
}

} // namespace

} // namespace agesort
