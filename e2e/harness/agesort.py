"""agesort's controls as its suite and the storm use them."""

TITLE = "Упорядоченный динамический список"


def person(app, age, pol):
    app.replace_text(app.find("ВОЗРАСТ", "text"), age)
    app.replace_text(app.find("ПОЛ", "text"), pol)
    app.eventually(f"{(age, pol)} typed into the boxes", lambda: boxes(app) == (age, pol))


def add(app, age, pol):
    person(app, age, pol)
    app.click(app.find("Добавить", "push button"))
    app.eventually("the boxes emptied by Add", lambda: boxes(app) == ("", ""))


def press(app, caption):
    app.click(app.find(caption, "push button"))


def boxes(app):
    return app.text(app.find("ВОЗРАСТ", "text")), app.text(app.find("ПОЛ", "text"))
