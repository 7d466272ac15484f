"""Plans are values: whole numbers as ints, fixed once made, an exact repr
that makes the plan again, equal and hashed by their numbers."""
import copy
import pickle

import pytest

from tirsolek import DoublePlan, SinglePlan, standard_plan

PLANS = [
    (DoublePlan(1, 4, 4, 50, 100), "DoublePlan(1, 4, 4, 50, 100)"),
    (DoublePlan(1000, 3000, 4000, 1000000, 1234567), "DoublePlan(1000, 3000, 4000, 1000000, 1234567)"),
    (DoublePlan(0, 2, 1, 2147483647, 2147483647), "DoublePlan(0, 2, 1, 2147483647, 2147483647)"),
    (DoublePlan(1.5, 4.9, 4, 50.2, 100), "DoublePlan(1, 4, 4, 50, 100)"),   # the whole parts, as PROBACC2 takes them
    (SinglePlan(90, 2), "SinglePlan(90, 2)"),
    (SinglePlan(1234567, 3), "SinglePlan(1234567, 3)"),
]


@pytest.mark.parametrize("plan,text", PLANS, ids=[t for _, t in PLANS])
def test_the_repr_is_exact_and_makes_the_plan_again(plan, text):
    assert repr(plan) == text
    again = eval(text)
    assert again == plan and hash(again) == hash(plan)
    assert all(type(v) is int for v in plan.as_dict().values())
    assert all(type(getattr(plan, name)) is int for name in plan.as_dict())


def test_nearby_large_plans_differ_in_repr():
    a, b = DoublePlan(1, 4, 4, 1234567, 100), DoublePlan(1, 4, 4, 1234568, 100)
    assert a != b and repr(a) != repr(b)


@pytest.mark.parametrize("change", [
    lambda p: setattr(p, "c1", 3),
    lambda p: setattr(p, "n2", 200),
    lambda p: setattr(p, "standard", "1200:II:1.0"),
    lambda p: setattr(p, "extra", 1),
    lambda p: delattr(p, "r1"),
], ids=["c1", "n2", "standard", "a new attribute", "del r1"])
def test_a_plan_cannot_be_changed(change):
    plan = DoublePlan(1, 4, 4, 50, 100)
    with pytest.raises(AttributeError, match="a DoublePlan cannot be changed"):
        change(plan)
    assert repr(plan) == "DoublePlan(1, 4, 4, 50, 100)" and plan.standard is None


def test_a_single_plan_cannot_be_changed():
    with pytest.raises(AttributeError, match="a SinglePlan cannot be changed"):
        SinglePlan(90, 2).c = 3


@pytest.mark.parametrize("duplicate", [copy.copy, copy.deepcopy, lambda p: pickle.loads(pickle.dumps(p))],
                         ids=["copy", "deepcopy", "pickle"])
def test_copies_and_pickles_are_equal_and_fixed_too(duplicate):
    plan = standard_plan(1200, "II", 1.0)["double_plan"]
    twin = duplicate(plan)
    assert twin == plan and twin.standard == plan.standard == "1200:II:1.0"
    with pytest.raises(AttributeError):
        twin.c1 = 0
