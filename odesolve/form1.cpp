#include "form1.h"

#include "platform/localenumbers.h"

TForm1* Form1 = nullptr;

namespace {

QLineEdit* NewEdit(const char* name)
{
    auto* edit = new QLineEdit(QString::fromLatin1(name));
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    SetBounds(128, 126, 696, 480);

    Label1 = PlaceLabel(QStringLiteral("Label1"), QStringLiteral("LowLimit"), 64, 0);
    Label2 = PlaceLabel(QStringLiteral("Label2"), QStringLiteral("UpperLimit"), 64, 48);
    Label3 = PlaceLabel(QStringLiteral("Label3"), QStringLiteral("NumIntervals"), 64, 96);
    Label4 = PlaceLabel(QStringLiteral("Label4"), QStringLiteral("NumReturn"), 64, 144);
    Label5 = PlaceLabel(QStringLiteral("Label5"), QStringLiteral("NumEq"), 328, 0);
    Edit1 = Place(NewEdit("Edit1"), 64, 16, 121, 21);
    Edit2 = Place(NewEdit("Edit2"), 64, 64, 121, 21);
    Edit3 = Place(NewEdit("Edit3"), 64, 112, 121, 21);
    Edit4 = Place(NewEdit("Edit4"), 72, 160, 121, 21);
    Edit5 = Place(NewEdit("Edit5"), 328, 32, 121, 21);
    Button1 = Place(new QPushButton(QStringLiteral("Button1")), 304, 120, 201, 41);
    Button1->setObjectName(QStringLiteral("Button1"));
    Memo1 = Place(new platform::TMemo, 96, 224, 185, 89);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->SetText(QStringLiteral("Memo1"));

    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(Edit3);
    Label4->setBuddy(Edit4);
    Label5->setBuddy(Edit5);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, Button1);
    setTabOrder(Button1, Memo1);
    Edit1->setFocus();

    OnClick(Button1, &TForm1::Button1Click);
}

void TForm1::Button1Click()
{
    const std::string sep = platform::LocaleDecimalSeparator().toStdString();
    const std::array<std::string, 5> texts{Edit1->text().toStdString(), Edit2->text().toStdString(),
                                           Edit3->text().toStdString(), Edit4->text().toStdString(),
                                           Edit5->text().toStdString()};
    const std::string result = state_.Run(texts, sep);
    Memo1->SetText(QString::fromStdString(result));
}
