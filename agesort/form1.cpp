#include "agesort/form1.h"

#include "agesort/messages.h"

#include "platform/codepage.h"
#include "platform/codepagetext.h"
#include "platform/codepagevalidator.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/formbuilding.h"

#include <QFrame>

#include <algorithm>

namespace agesort {

using namespace platform;

TForm1* Form1 = nullptr;

namespace {

// The person list's band: its caption just under DelAll, the list under the
// caption, as wide as the buttons, down to the bottom of the window less the
// gap kept between the buttons.
constexpr int kPersonsLeft = 72;
constexpr int kCaptionTop = 380;
constexpr int kPersonsWidth = 497;
constexpr int kPersonsMargin = 8;

// As many characters as the list keeps, and only those of the code page.
QLineEdit* NewEdit()
{
    auto* edit = new QLineEdit;
    edit->setValidator(new CodePageValidator(edit, static_cast<int>(TShortText::kCapacity)));
    return edit;
}

// What Insert keeps of a text, so that Find is given the same.
std::string Kept(const std::string& bytes) { return std::string(TShortText::Cut(bytes).View()); }

// The edit boxes take only what the code page holds; a text set some other way
// that does not fit is refused here rather than stored changed.
std::string Bytes(const QLineEdit* edit)
{
    if (auto bytes = Utf8ToCp1251(edit->text().toStdString())) return *bytes;
    throw Error("The text in " + edit->objectName().toStdString()
                + " has characters the Cyrillic code page cannot hold");
}

} // namespace

TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Упорядоченный динамический список"));
    SetBounds(298, 162, 696, 480);

    Label1 = PlaceLabel(QStringLiteral("Label1"), QString(), 80, 80);
    Label2 = PlaceLabel(QStringLiteral("Label2"), QStringLiteral("ВОЗРАСТ"), 136, 144);
    Label3 = PlaceLabel(QStringLiteral("Label3"), QStringLiteral("ПОЛ"), 136, 184);
    Age = Place(NewEdit(), "Age", 200, 144, 241, 21);
    Pol = Place(NewEdit(), "Pol", 200, 184, 241, 21);
    Add = Place(new QPushButton(QStringLiteral("Добавить")), "Add", 72, 232, 161, 49);
    Show = Place(new QPushButton(QStringLiteral("Показать")), "Show", 240, 232, 161, 49);
    Del = Place(new QPushButton(QStringLiteral("Удалить")), "Del", 408, 232, 161, 49);
    DelAll = Place(new QPushButton(QStringLiteral("Удалить весь список")), "DelAll", 72, 296, 497, 81);
    Panel1 = Place(new QLabel, "Panel1", 72, 40, 497, 65);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setTextFormat(Qt::PlainText);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setWordWrap(true);
    Panel1->setText(QStringLiteral(
        "Чтобы добавить персону в список, введите пол и возраст и щелкните на кнопке Добавить."));

    NameAfterLabel(Label2, Age);
    NameAfterLabel(Label3, Pol);
    ChainTabOrder({Age, Pol, Add, Show, Del, DelAll});
    Age->setFocus();

    OnClick(Add, &TForm1::AddClick);
    OnClick(Show, &TForm1::ShowClick);
    OnClick(Del, &TForm1::DelClick);
    OnClick(DelAll, &TForm1::DelAllClick);

    Label4 = PlaceLabel(QStringLiteral("Label4"), QStringLiteral("Список персон"), kPersonsLeft, kCaptionTop);
    Persons = Place(new TPersonListView(list_), "Persons", kPersonsLeft, personsTop(), kPersonsWidth, 0);
    NameAfterLabel(Label4, Persons);
    fitPersons();
    setTabOrder(DelAll, Persons);
    connect(Persons, &TPersonListView::Picked, this, [this](const QString& age, const QString& pol) {
        Age->setText(age);
        Pol->setText(pol);
    });
    // Delete on a person in the list: the person is picked, then removed as
    // by a click on Del, warning included.
    connect(Persons, &TPersonListView::DeletePressed, Del, &QPushButton::click);
    // A highlighted person is one whose texts the boxes show: typing in a box
    // lets go of it, as emptying the boxes does.
    for (QLineEdit* edit : {Age, Pol})
        connect(edit, &QLineEdit::textEdited, Persons, &QAbstractItemView::clearSelection);
    connect(Age, &QLineEdit::returnPressed, this, [this] { Pol->setFocus(); });
    connect(Pol, &QLineEdit::returnPressed, Add, &QPushButton::click);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    if (Persons) fitPersons();
}

int TForm1::personsTop() const { return Label4->geometry().bottom() + 2; }

// The client area is known only once the window system has framed the window.
// Whole rows only: a row cut in half reads as another person.
void TForm1::fitPersons()
{
    const int frame = 2 * Persons->frameWidth();
    const int room = height() - personsTop() - kPersonsMargin - frame;
    const int rows = std::max(1, room / Persons->RowHeight());
    Persons->setGeometry(kPersonsLeft, personsTop(), kPersonsWidth, rows * Persons->RowHeight() + frame);
}

void TForm1::FormActivate()
{
    Persons->Model()->Forget();
}

void TForm1::clearEdits()
{
    Age->clear();
    Pol->clear();
    Persons->clearSelection();
    Age->setFocus();
}

void TForm1::AddClick()
{
    Persons->Model()->Insert(Bytes(Age), Bytes(Pol));
    clearEdits();
}

void TForm1::ShowClick()
{
    TListing listing = list_.ListText();
    if (listing.count == 0) {
        ShowMessage(messages::kNoElements);
        return;
    }
    // Converted in place: a long listing is held once as bytes, once as text.
    QString text = messages::kListHeader;
    AppendCp1251(text, listing.text);
    listing = {};
    ShowMessage(text);
}

void TForm1::DelClick()
{
    if (list_.IsEmpty()) {
        MessageDlg(messages::kListEmpty, mtError, mbOK, 0);
        return;
    }
    const QString age = Age->text();
    const QString pol = Pol->text();
    if (const auto position = list_.Find(Kept(Bytes(Age)), Kept(Bytes(Pol)))) {
        // Cancel keeps the person and the typed texts.
        if (MessageDlg(messages::kNodeWillBeRemoved, mtWarning, mbOK | mbCancel, 0) != mrOk) return;
        Persons->Model()->RemoveAt(*position);
        MessageDlg(messages::NodeRemoved(age, pol), mtInformation, mbOK, 0);
    } else {
        MessageDlg(messages::NodeNotFound(age, pol), mtError, mbOK, 0);
    }
    clearEdits();
}

void TForm1::DelAllClick()
{
    if (list_.IsEmpty()) {
        MessageDlg(messages::kListEmpty, mtError, mbOK, 0);
        return;
    }
    if (MessageDlg(messages::kListWillBeRemoved, mtWarning, mbOK | mbCancel, 0) != mrOk) return;
    Persons->Model()->Clear();
    MessageDlg(messages::kListRemoved, mtInformation, mbOK, 0);
}

} // namespace agesort
