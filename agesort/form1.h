#pragma once
// The person list window: an age and a sex box, and buttons to add a person,
// show the list, remove one person and remove everyone; below them the list
// itself under its caption, where the person highlighted by a click or a key
// has its texts put into the boxes and Delete removes it as Del does.

#include "agesort/personlist.h"
#include "agesort/personview.h"

#include "platform/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace agesort {

class TForm1 : public platform::TForm {
    Q_OBJECT
public:
    TForm1();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* Age;
    QLineEdit* Pol;
    QPushButton* Add;
    QPushButton* Show;
    QPushButton* Del;
    QPushButton* DelAll;
    QLabel* Panel1;
    QLabel* Label4;                      // the list's caption
    TPersonListView* Persons = nullptr;

    const TPersonList& List() const { return list_; }

protected:
    void FormActivate() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Run only through the buttons' click wiring.
    void AddClick();
    void ShowClick();
    void DelClick();
    void DelAllClick();

    void clearEdits();
    int personsTop() const;
    void fitPersons();

    TPersonList list_;
};

extern TForm1* Form1;

} // namespace agesort
