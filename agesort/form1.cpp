#include "agesort/form1.h"

#include "agesort/messages.h"

#include "platform/codepage.h"
#include "platform/codepagevalidator.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/formbuilding.h"

#include <QFrame>

#include <algorithm>

using namespace platform;

TForm1* Form1 = nullptr;

namespace {

// The person list's band: under DelAll, as wide as the buttons, to the bottom
// of the window less the gap kept between the buttons.
constexpr int kPersonsLeft = 72;
constexpr int kPersonsTop = 385;
constexpr int kPersonsWidth = 497;
constexpr int kPersonsMargin = 8;

QLineEdit* NewEdit(QObject* owner)
{
    auto* edit = new QLineEdit;
    edit->setValidator(new CodePageValidator(owner));
    return edit;
}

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
    Age = Place(NewEdit(this), "Age", 200, 144, 241, 21);
    Pol = Place(NewEdit(this), "Pol", 200, 184, 241, 21);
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

    Persons = Place(new TPersonListView(list_), "Persons", kPersonsLeft, kPersonsTop, kPersonsWidth, 0);
    FitPersons();
    setTabOrder(DelAll, Persons);
    connect(Persons, &TPersonListView::Picked, this, [this](const QString& age, const QString& pol) {
        Age->setText(age);
        Pol->setText(pol);
    });
    connect(Age, &QLineEdit::returnPressed, this, [this] { Pol->setFocus(); });
    connect(Pol, &QLineEdit::returnPressed, Add, &QPushButton::click);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    if (Persons) FitPersons();
}

// The client area is known only once the window system has framed the window.
void TForm1::FitPersons()
{
    Persons->setGeometry(kPersonsLeft, kPersonsTop, kPersonsWidth,
                         std::max(0, height() - kPersonsTop - kPersonsMargin));
}

void TForm1::FormActivate()
{
    list_.Forget();
}

void TForm1::ClearEdits()
{
    Age->clear();
    Pol->clear();
    Age->setFocus();
}

void TForm1::AddClick()
{
    list_.Insert(Bytes(Age), Bytes(Pol));
    Persons->Refresh();
    ClearEdits();
}

void TForm1::ShowClick()
{
    const TListing listing = list_.ListText();
    if (listing.count > 0)
        ShowMessage(messages::kListHeader + QString::fromStdString(Cp1251ToUtf8(listing.text)));
    else
        ShowMessage(messages::kNoElements);
}

void TForm1::DelClick()
{
    if (list_.IsEmpty()) {
        MessageDlg(messages::kListEmpty, mtError, mbOK, 0);
        return;
    }
    const QString age = Age->text();
    const QString pol = Pol->text();
    if (const auto position = list_.Find(Bytes(Age), Bytes(Pol))) {
        // Cancel keeps the person and the typed texts.
        if (MessageDlg(messages::kNodeWillBeRemoved, mtWarning, mbOK | mbCancel, 0) != mrOk) return;
        list_.RemoveAt(*position);
        Persons->Refresh();
        MessageDlg(messages::NodeRemoved(age, pol), mtInformation, mbOK, 0);
    } else {
        MessageDlg(messages::NodeNotFound(age, pol), mtError, mbOK, 0);
    }
    ClearEdits();
}

void TForm1::DelAllClick()
{
    if (list_.IsEmpty()) {
        MessageDlg(messages::kListEmpty, mtError, mbOK, 0);
        return;
    }
    if (MessageDlg(messages::kListWillBeRemoved, mtWarning, mbOK | mbCancel, 0) != mrOk) return;
    list_.Clear();
    Persons->Refresh();
    MessageDlg(messages::kListRemoved, mtInformation, mbOK, 0);
}
