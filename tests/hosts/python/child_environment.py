"""The environment of the programs that a test starts.

In a sanitized build the tests' own Python is started with variables of its own, which TRAVEXOR_PYTHON_OWN_VARIABLES
names: the sanitizer's runtime preloaded, which the package needs, and the interpreter's own leaks left unchecked.
Importing this module takes them out of the environment that the test's children inherit. The programs of the build
link the runtime themselves and are checked for leaks; the others, shells among them, are not built for the runtime,
and some crash with it. A Python child that imports the package is given the preload back, and runs our code with the
leak checks on, as the programs of the build do.

The leak checker of that runtime crashes at the exit of such a child as it walks the threads' local storage, which the
loader has grown for the package's libraries: the child's checks leave that storage out. What the storage alone holds
is then reported, not hidden; in these children that is only what the loader keeps of its own, which tests/leaks.supp
names."""

import os

_OWN = {name: os.environ.pop(name)
        for name in filter(None, os.environ.get("TRAVEXOR_PYTHON_OWN_VARIABLES", "").split(","))
        if name in os.environ}


def python_environment():
    """The environment of a Python child that imports the package: the preload, which the package needs, and not the
    leak checks left off, so that our code is checked in it as in the programs of the build."""
    if "LD_PRELOAD" not in _OWN:
        return dict(os.environ)
    leak_checks = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"), "use_tls=0"]))
    return {**os.environ, "LD_PRELOAD": _OWN["LD_PRELOAD"], "LSAN_OPTIONS": leak_checks}
