"""agesort's controls as its suite and the storm use them."""

TITLE = "Упорядоченный динамический список"


def person(app, age, pol):
    app.replace_text(app.find("ВОЗРАСТ", "text"), age)
    app.replace_text(app.find("ПОЛ", "text"), pol)
    kept = age[:20], pol[:20]  # the boxes take the 20 characters the list keeps
    app.eventually(f"{kept} typed into the boxes", lambda: boxes(app) == kept)


def add(app, age, pol):
    person(app, age, pol)
    app.click(app.find("Добавить", "push button"))
    app.eventually("the boxes emptied by Add", lambda: boxes(app) == ("", ""))


def press(app, caption):
    app.click(app.find(caption, "push button"))


def boxes(app):
    return app.text(app.find("ВОЗРАСТ", "text")), app.text(app.find("ПОЛ", "text"))
