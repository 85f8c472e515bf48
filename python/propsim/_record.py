"""A read-only mapping over a document of the program's."""

from collections.abc import Iterator, Mapping
from typing import Any


class Record(Mapping):
    """Read-only access by key to `_data`; subclasses add what they are."""

    __slots__ = ("_data",)
    _data: Mapping[str, Any]

    def __getitem__(self, key: str) -> Any:
        return self._data[key]

    def __iter__(self) -> Iterator[str]:
        return iter(self._data)

    def __len__(self) -> int:
        return len(self._data)

    def __getstate__(self):
        return {name: getattr(self, name) for cls in type(self).__mro__ for name in getattr(cls, "__slots__", ())}

    def __setstate__(self, state):
        for name, value in state.items():
            object.__setattr__(self, name, value)
