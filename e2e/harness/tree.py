"""The accessibility tree: one walk over it, and the errors pyatspi raises
for a node that went away or lacks an interface. Only those are caught, so
that a fault in the harness itself is reported, not waited out."""

import collections

import pyatspi  # the system's, with the accessibility bus
from gi.repository import GLib

# D-Bus failures (a node gone), a child index past the end, an interface the
# node does not have.
ATSPI_ERRORS = (GLib.GError, LookupError, NotImplementedError)


def walk(root, showing=False, limit=None):
    """root and every accessible under it, breadth first. A node whose
    children cannot be read is passed over; with showing, so is a node (other
    than root) that is not showing, with all it holds. limit caps the nodes
    visited."""
    queue = collections.deque([root])
    visited = 0
    while queue and (limit is None or visited < limit):
        node = queue.popleft()
        if node is None:
            continue
        visited += 1
        try:
            if showing and node is not root and not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            kids = _children(node)
        except ATSPI_ERRORS:
            continue
        if kids is None:
            continue
        yield node
        queue.extend(kids)


def text(acc):
    return acc.queryText().getText(0, -1)


def is_showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def _children(node):
    """node's children, or None for a node that is gone: its count is then
    -1, which pyatspi's own iteration does not take."""
    count = node.childCount
    if count < 0:
        return None
    return [c for c in (node.getChildAtIndex(i) for i in range(count)) if c is not None]


def children(acc):
    """acc's children that are there."""
    try:
        return _children(acc) or []
    except ATSPI_ERRORS:
        return []


def find(root, name, role=None):
    """The first accessible under root with this name (and role name), or None."""
    for node in walk(root):
        try:
            if node.name == name and (role is None or node.getRoleName() == role):
                return node
        except ATSPI_ERRORS:
            continue
    return None


def with_role(root, role):
    """The accessibles under root with this role name, in tree order."""
    out = []
    for node in walk(root):
        try:
            if node.getRoleName() == role:
                out.append(node)
        except ATSPI_ERRORS:
            continue
    return out
