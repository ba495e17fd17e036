"""The level rows of tools/levels/make-levels, for the tools that read or rewrite its table."""
import os
import types

MAKE_LEVELS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-levels")


def load_rows():
    """make-levels' LEVELS table, each row a list (make-levels runs nothing when loaded this way)."""
    module = types.ModuleType("make_levels")
    module.__file__ = MAKE_LEVELS
    with open(MAKE_LEVELS) as f:
        exec(compile(f.read(), MAKE_LEVELS, "exec"), module.__dict__)
    return [list(r) for r in module.LEVELS]
