"""The environment of the programs that a test starts.

In a sanitized build the tests' own Python is started with variables of its own, which TRAVEXOR_PYTHON_OWN_VARIABLES
names: the sanitizer's runtime preloaded, which the package needs, and the interpreter's own leaks left unchecked.
Importing this module takes them out of the environment that the test's children inherit. The programs of the build
link the runtime themselves and are checked for leaks; the others, shells among them, are not built for the runtime,
and some crash with it. A Python child that imports the package is given the variables back."""

import os

_OWN = {name: os.environ.pop(name)
        for name in filter(None, os.environ.get("TRAVEXOR_PYTHON_OWN_VARIABLES", "").split(","))
        if name in os.environ}


def python_environment():
    """The environment of a Python child that imports the package."""
    return {**os.environ, **_OWN}
