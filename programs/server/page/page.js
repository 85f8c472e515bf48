// The page of `propsim serve`: a form built from the server's model (its
// fields, measures, blocks, rule keys and year count, GET /api/model),
// the scenario it edits kept as the scenario file it will be saved as, and
// the results of the server's own documents. Plain script, no libraries.
"use strict";

// Where each field sits on the form, as an analyst reads a property: the
// property description first, the library's own inputs under "Advanced"; a
// field the server knows and these lists do not lands in "Other".
const GROUPS = [
  ["The property", ["name", "description", "currency", "purchase_price", "acquisition_cost",
    "property", "holding_years"]],
  ["Loan", ["loan"]],
  ["Depreciation and taxes", ["depreciation", "income_tax_rate", "capital_gains_rate",
    "recapture_rate", "taxable_floor"]],
  ["Sale", ["selling_cost_rate"]],
  ["Reserve", ["initial_reserve", "reserve_rate", "draw_for_shortfall", "draw_for_capital"]],
  ["Risk", ["price_volatility", "value_volatility", "income_volatility", "loss_volatility",
    "discount_rate", "measure"]],
];
const ADVANCED_GROUPS = [
  ["Library-level series", ["gross_income", "income_loss", "deductible_expense", "cash_expense",
    "capital_addition", "market_value", "interest_deduction", "depreciation_deduction",
    "amortization_deduction", "debt_balance", "basis_reduction_a", "basis_reduction_b",
    "sale_tax_adjustment"]],
  ["Library-level amounts", ["loan_amount", "financing_cost"]],
  ["Other", []],
];

// Rates and shares, typed and shown as percentages; the file keeps fractions.
const PERCENT_PATHS = new Set(["loan.ltv", "loan.rate", "loan.points", "property.vacancy",
  "property.exit_cap_rate", "property.land_share", "income_tax_rate", "capital_gains_rate",
  "recapture_rate", "selling_cost_rate", "reserve_rate", "discount_rate"]);
// The property's series of amounts; its vacancy is a share, or a series of
// shares edited as JSON.
const PROPERTY_SERIES = ["property.rent", "property.other_income",
  "property.operating_expenses", "property.capital_reserve", "property.value"];
const isPercent = (path) => PERCENT_PATHS.has(path) || path.endsWith(".growth");

// The forms a series takes on the form, each a way of writing its rule;
// anything else is edited as JSON.
const SERIES_FORMS = [
  ["value", "the same every year"], ["growth", "a start, growing"],
  ["step", "a start, changing by a step"], ["table", "year by year"],
  ["loan", "from the loan"], ["depreciation", "from the depreciation"], ["json", "as JSON"],
];

// The server's model (GET /api/model): fields, measures, the blocks'
// members, the rules' keys and references, and the year count.
const state = {model: null, fields: [], scenario: {}, file: "scenario.json",
  controls: new Map(), shownInputs: null, downloads: null};

const ruleKeyMeaning = (name) =>
  state.model.rules.keys.find((k) => k.name === name)?.meaning ?? name;

const $ = (id) => document.getElementById(id);

function element(tag, attributes = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) {
    if (v === false || v === undefined || v === null) continue;
    if (k === "text") e.textContent = v;
    else e.setAttribute(k, v === true ? "" : v);
  }
  for (const c of children) e.append(c);
  return e;
}

function humanName(name) {
  const words = name.replace(/_/g, " ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}

// A scenario file may hold comments; the page reads them as the program does.
function withoutComments(text) {
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') {
      let j = i + 1;
      while (j < text.length && text[j] !== '"') j += text[j] === "\\" ? 2 : 1;
      out += text.slice(i, j + 1);
      i = j;
    } else if (c === "/" && text[i + 1] === "/") {
      while (i < text.length && text[i] !== "\n") i++;
      out += "\n";
    } else if (c === "/" && text[i + 1] === "*") {
      const end = text.indexOf("*/", i + 2);
      i = end < 0 ? text.length : end + 1;
      out += " ";
    } else {
      out += c;
    }
  }
  return out;
}

// What a text box holds as a scenario value: a number when it reads as one,
// else the text itself, which the server then names in its message.
function scenarioValueOf(text) {
  const t = text.trim();
  if (t === "") return undefined;
  const n = Number(t);
  return Number.isFinite(n) ? n : t;
}

// A rate's text moves its decimal point two places, so that 6.5 on the form
// is the file's 0.065 to the bit; other numbers are shown as they are.
function shownNumber(path, v) {
  if (!isPercent(path) || typeof v !== "number") return showText(v);
  const moved = Number(`${v}e2`);
  return String(Number.isFinite(moved) ? moved : v * 100);
}

function readNumber(path, text) {
  const v = scenarioValueOf(text);
  if (!isPercent(path) || typeof v !== "number") return v;
  const moved = Number(`${text.trim()}e-2`);
  return Number.isFinite(moved) ? moved : v / 100;
}

function showText(v) {
  return v === undefined || v === null ? "" : typeof v === "object" ? JSON.stringify(v) : String(v);
}

async function api(method, path, body) {
  const options = {method, headers: {}};
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  return {status: response.status, data: await jsonOf(response)};
}

// The answer's JSON, or an error that says it had none.
async function jsonOf(response) {
  try {
    return await response.json();
  } catch (e) {
    return {error: `the server answered ${response.status} without JSON`};
  }
}

// ---- messages beside the fields -------------------------------------------

function clearMessages() {
  $("page-message").textContent = "";
  $("page-warnings").textContent = "";
  for (const c of state.controls.values()) {
    c.message.textContent = "";
    c.message.classList.remove("is-warning");
    c.box.classList.remove("invalid");
    for (const input of c.inputs()) input.removeAttribute("aria-invalid");
  }
}

// The path an error names: the block member its message names where the
// document's "field" is the block itself.
function errorPath(error) {
  const named = /: ((?:property|loan|depreciation)\.\w+)/.exec(error.error || "");
  return named && error.field && named[1].startsWith(`${error.field}.`) ? named[1] : error.field;
}

function inputsAt(control, path, year) {
  const all = control.inputs();
  const byYear = year ? all.filter((i) => i.id.endsWith(`-year-${year}`)) : [];
  if (byYear.length) return byYear;
  const members = all.filter((i) => i.dataset.path === path ||
    (i.dataset.path || "").startsWith(`${path}.`));
  return members.length ? members : all;
}

function showError(error) {
  const path = errorPath(error);
  const control = path && state.controls.get(path.split(".")[0]);
  if (!control) {
    $("page-message").textContent = error.error;
    return;
  }
  control.message.textContent = error.error;
  control.box.classList.add("invalid");
  const inputs = inputsAt(control, path, error.year);
  for (const input of inputs) input.setAttribute("aria-invalid", "true");
  control.group.open = true;
  const advanced = control.group.closest("details.advanced");
  if (advanced) advanced.open = true;
  if (inputs.length) inputs[0].focus();
}

// What the program warns of, beside the field and styled apart from an
// error; the run has gone on.
function showWarning(warning) {
  const control = state.controls.get(warning.field.split(".")[0]);
  const text = `warning: ${warning.field}: ${warning.message}`;
  if (control && !control.message.textContent) {
    control.message.textContent = text;
    control.message.classList.add("is-warning");
  } else {
    $("page-warnings").textContent += (text + "\n");
  }
}

// ---- the controls of one field --------------------------------------------

function setValue(name, value) {
  if (value === undefined) delete state.scenario[name];
  else state.scenario[name] = value;
}

function textInput(id, value, describedBy, onChange, attributes = {}) {
  const input = element("input", {id, value: showText(value), autocomplete: "off",
    "aria-describedby": describedBy, ...attributes});
  input.addEventListener("change", () => onChange(input.value));
  return input;
}

// A number at `path` in the file; a rate or a share is typed in percent.
function numberInput(id, path, value, describedBy, onChange, attributes = {}) {
  const input = textInput(id, undefined, describedBy, (t) => onChange(readNumber(path, t)),
    {inputmode: "decimal", "data-path": path, ...attributes});
  input.value = shownNumber(path, value);
  if (!isPercent(path)) return input;
  return element("span", {class: "with-unit"}, input, element("span", {"aria-hidden": "true",
    text: "%"}));
}

function scalarControl(field, box, describedBy) {
  const id = `field-${field.name}`;
  if (field.kind === "measure") {
    const select = element("select", {id, "aria-describedby": describedBy},
      element("option", {value: "", text: "(none)"}),
      ...state.model.measures.map((m) => element("option", {value: m.name, text: m.name})));
    select.value = showText(state.scenario[field.name]);
    select.addEventListener("change", () => setValue(field.name, select.value || undefined));
    box.append(select);
    return;
  }
  if (field.kind === "text" && field.name === "description") {
    const area = element("textarea", {id, rows: 3, "aria-describedby": describedBy});
    area.value = showText(state.scenario[field.name]);
    area.addEventListener("change", () => setValue(field.name, area.value || undefined));
    box.append(area);
    return;
  }
  if (field.kind === "text") {
    box.append(textInput(id, state.scenario[field.name], describedBy,
      (t) => setValue(field.name, t === "" ? undefined : t)));
    return;
  }
  box.append(numberInput(id, field.name, state.scenario[field.name], describedBy,
    (v) => setValue(field.name, v),
    field.kind === "whole number" ? {inputmode: "numeric"} : {}));
}

function blockControl(field, box, describedBy) {
  const present = state.scenario[field.name] && typeof state.scenario[field.name] === "object";
  const toggle = element("input", {type: "checkbox", id: `field-${field.name}`,
    "aria-describedby": describedBy, checked: present});
  const members = element("div", {class: "block-members"});
  const draw = () => {
    members.replaceChildren();
    const block = state.scenario[field.name];
    members.hidden = !block;
    if (!block) return;
    for (const {name: key, meaning} of state.model.blocks[field.name] || []) {
      blockMember(members, field.name, block, key, meaning);
    }
  };
  toggle.addEventListener("change", () => {
    setValue(field.name, toggle.checked ? (state.scenario[field.name] || {}) : undefined);
    draw();
  });
  box.append(element("label", {class: "inline"}, toggle, `Give the ${field.name}`), members);
  draw();
}

// A member of a block: a number, or, for the property's series, a start and
// its growth where the file writes it so, else the series as JSON.
function blockMember(members, blockName, block, key, meaning) {
  const path = `${blockName}.${key}`;
  const id = `field-${blockName}-${key}`;
  const set = (k) => (v) => { if (v === undefined) delete block[k]; else block[k] = v; };
  const written = block[key] !== null && typeof block[key] === "object";
  if (!PROPERTY_SERIES.includes(path) && !written) {
    members.append(element("label", {for: id, text: humanName(key), title: meaning}),
      numberInput(id, path, block[key], undefined, set(key), {title: meaning}));
    return;
  }
  const rule = block[key];
  const keys = rule && typeof rule === "object" && !Array.isArray(rule) ? Object.keys(rule) : [];
  const isValue = keys.length === 1 && keys[0] === "value";
  const isGrowth = rule === undefined || (keys.length > 0 &&
    keys.every((k) => k === "start" || k === "growth"));
  if (!PROPERTY_SERIES.includes(path) || !(isGrowth || isValue)) {
    const area = element("textarea", {id, rows: 2, class: "json", "data-path": path,
      title: meaning});
    area.value = JSON.stringify(rule);
    area.addEventListener("change", () => {
      try { block[key] = JSON.parse(area.value); } catch (e) { block[key] = area.value; }
    });
    members.append(element("label", {for: id, text: `${humanName(key)} (JSON)`}), area);
    return;
  }
  const part = (k) => (v) => {
    const r = block[key] && typeof block[key] === "object" ? block[key] : (block[key] = {});
    if (v === undefined) delete r[k]; else r[k] = v;
    if (!Object.keys(r).length) delete block[key];
  };
  if (isValue) {
    members.append(element("label", {for: `${id}-value`, text: `${humanName(key)} every year`,
      title: meaning}), numberInput(`${id}-value`, `${path}.value`, rule.value, undefined,
      part("value"), {title: meaning}));
    return;
  }
  members.append(element("label", {for: `${id}-start`, text: `${humanName(key)}, year 1`,
    title: meaning}), numberInput(`${id}-start`, `${path}.start`, rule?.start, undefined,
    part("start"), {title: meaning}),
  element("label", {for: `${id}-growth`, text: `${humanName(key)} growth a year`}),
  numberInput(`${id}-growth`, `${path}.growth`, rule?.growth, undefined, part("growth")));
}

function seriesForm(series) {
  if (Array.isArray(series)) return "table";
  if (series && typeof series === "object") {
    const keys = Object.keys(series);
    if (keys.length === 1 && (keys[0] === "loan" || keys[0] === "depreciation")) return keys[0];
    const rule = keys.filter((k) => k !== "years" && k !== "then");
    if (rule.length === 1 && rule[0] === "value") return "value";
    if (rule.length === 2 && rule.includes("start") && rule.includes("growth")) return "growth";
    if (rule.length === 2 && rule.includes("start") && rule.includes("step")) return "step";
    return "json";
  }
  return series === undefined ? "value" : "json";
}

function seriesControl(field, box, describedBy) {
  const name = field.name;
  const formId = `field-${name}`;
  const choose = element("select", {id: formId, "aria-describedby": describedBy},
    ...SERIES_FORMS.map(([v, t]) => element("option", {value: v, text: t})));
  const parts = element("div", {class: "series-parts"});
  box.append(choose, parts);

  // A field the file leaves out stays out until one of its numbers is typed.
  const rule = () => state.scenario[name] ?? (state.scenario[name] = {});
  const number = (key, label, attrs = {}) => {
    const id = `field-${name}-${key}`;
    parts.append(element("label", {for: id, text: label}),
      numberInput(id, `${name}.${key}`, state.scenario[name]?.[key], undefined, (v) => {
        if (v === undefined) delete rule()[key]; else rule()[key] = v;
      }, attrs));
  };
  const draw = () => {
    parts.replaceChildren();
    const form = choose.value;
    const series = state.scenario[name] ?? [];
    if (form === "value" || form === "growth" || form === "step") {
      const labelled = (key, attrs) => number(key, humanName(ruleKeyMeaning(key)), attrs);
      labelled(form === "value" ? "value" : "start");
      if (form !== "value") labelled(form);
      labelled("years", {inputmode: "numeric"});
      labelled("then");
    } else if (form === "table") {
      const table = element("div", {class: "year-table", role: "group",
        "aria-label": `${humanName(name)}, year by year`});
      for (let y = 0; y < state.model.year_count; y++) {
        const id = `field-${name}-year-${y + 1}`;
        table.append(element("label", {for: id, text: `${y + 1}`}),
          textInput(id, series[y], undefined, (t) => { series[y] = scenarioValueOf(t) ?? 0; },
            {inputmode: "decimal"}));
      }
      parts.append(table);
    } else if (form === "loan" || form === "depreciation") {
      const members = state.model.rules.references[form];
      const id = `field-${name}-${form}`;
      const select = element("select", {id},
        ...members.map((m) => element("option", {value: m, text: m})));
      select.value = series[form];
      select.addEventListener("change", () => { series[form] = select.value; });
      parts.append(element("label", {for: id, text: `The ${form}'s`}), select);
    } else {
      const id = `field-${name}-json`;
      const area = element("textarea", {id, rows: 3, class: "json"});
      area.value = JSON.stringify(series);
      area.addEventListener("change", () => {
        try {
          setValue(name, JSON.parse(area.value));
        } catch (e) {
          setValue(name, area.value);  // the server's message will say what is wrong
        }
      });
      const text = `Series as JSON (a rule, a sum, ${state.model.year_count} numbers)`;
      parts.append(element("label", {for: id, text}), area);
    }
  };
  // Changing the form keeps what carries over: the first year as the start.
  choose.addEventListener("change", () => {
    const old = state.scenario[name];
    const first = Array.isArray(old) ? old[0] : old && (old.start ?? old.value);
    const start = typeof first === "number" ? first : 0;
    const next = {
      value: {value: start}, growth: {start, growth: 0}, step: {start, step: 0},
      table: Array.isArray(old) ? old : expandRule(old, start),
      loan: {loan: state.model.rules.references.loan[0]},
      depreciation: {depreciation: state.model.rules.references.depreciation[0]},
      json: old ?? {value: 0},
    }[choose.value];
    setValue(name, next);
    draw();
  });
  choose.value = seriesForm(state.scenario[name]);
  draw();
}

// A rule's thirty numbers, where the page can tell them (to start a table).
function expandRule(rule, start) {
  const out = [];
  let v = rule && typeof rule === "object" && "start" in rule ? rule.start : start;
  for (let y = 0; y < state.model.year_count; y++) {
    if (rule && "years" in rule && y >= rule.years) out.push(rule.then ?? 0);
    else if (rule && "value" in rule) out.push(rule.value);
    else out.push(v);
    if (rule && "growth" in rule) v = v * (1 + rule.growth);
    if (rule && "step" in rule) v = v + rule.step;
  }
  return out;
}

function fieldControl(field, list) {
  const box = element("div", {class: `field kind-${field.kind.replace(/\s/g, "-")}`});
  const helpId = `help-${field.name}`;
  const messageId = `message-${field.name}`;
  const label = element("label", {for: `field-${field.name}`},
    element("span", {class: "field-title", text: humanName(field.name)}),
    element("code", {class: "field-name", text: field.name}));
  const help = [field.meaning, field.unit].filter(Boolean).join("; ");
  box.append(label);
  if (help) box.append(element("p", {class: "help", id: helpId, text: help}));
  const message = element("p", {class: "message", id: messageId, "aria-live": "polite"});
  const describedBy = [help ? helpId : "", messageId].filter(Boolean).join(" ");
  if (field.kind === "series") seriesControl(field, box, describedBy);
  else if (field.kind === "loan" || field.kind === "depreciation" || field.kind === "property") {
    blockControl(field, box, describedBy);
  } else scalarControl(field, box, describedBy);
  box.append(message);
  list.append(box);
  return {box, message, inputs: () => [...box.querySelectorAll("input, select, textarea")]};
}

function buildGroups(container, groups, placed) {
  for (const [title, names] of groups) {
    const fields = title === "Other"
      ? state.fields.filter((f) => !placed.has(f.name))
      : names.map((n) => state.fields.find((f) => f.name === n)).filter(Boolean);
    if (!fields.length) continue;
    const group = element("details", {class: "group", open: title !== "Other"},
      element("summary", {text: title}));
    const list = element("div", {class: "group-fields"});
    group.append(list);
    for (const field of fields) {
      const control = fieldControl(field, list);
      control.group = group;
      state.controls.set(field.name, control);
    }
    container.append(group);
  }
}

// The property description first; the library's own inputs under
// "Advanced", open when the file is written with them.
function buildForm() {
  const container = $("field-groups");
  container.replaceChildren();
  state.controls.clear();
  const placed = new Set([...GROUPS, ...ADVANCED_GROUPS].flatMap(([, names]) => names));
  buildGroups(container, GROUPS, placed);
  const advancedNames = new Set(state.fields.map((f) => f.name).filter((n) =>
    !GROUPS.some(([, names]) => names.includes(n))));
  const advanced = element("details", {class: "advanced", id: "advanced",
    open: Object.keys(state.scenario).some((k) => advancedNames.has(k))},
  element("summary", {text: "Advanced: the library's series and amounts"}));
  buildGroups(advanced, ADVANCED_GROUPS, placed);
  container.append(advanced);
}

function useScenario(scenario, file) {
  state.scenario = scenario;
  state.file = file;
  $("scenario-file").textContent = `(${file})`;
  clearMessages();
  clearResults();
  buildForm();
}

// ---- loading and saving ---------------------------------------------------

// A new scenario is the starter property file `propsim init` writes.
async function newScenario() {
  const {status, data} = await api("GET", "/api/init");
  if (status !== 200) return showError(data);
  useScenario(data.scenario, "property.json");
  $("results-status").textContent = "A starter property: replace its figures, then Run.";
}

async function loadExample() {
  const name = $("example-choice").value;
  const {status, data} = await api("GET", `/api/examples/${encodeURIComponent(name)}`);
  if (status !== 200) return showError(data);
  useScenario(data, `${name}.json`);
  $("results-status").textContent = `Loaded the example ${name}.`;
}

function openFile(file) {
  const reader = new FileReader();
  reader.onload = () => {
    try {
      const scenario = JSON.parse(withoutComments(String(reader.result)));
      if (!scenario || typeof scenario !== "object" || Array.isArray(scenario)) {
        throw new Error("a scenario is a JSON object of named fields");
      }
      useScenario(scenario, file.name);
      $("results-status").textContent = `Opened ${file.name}.`;
    } catch (e) {
      $("page-message").textContent = `${file.name}: ${e.message}`;
    }
  };
  reader.readAsText(file);
}

// Saves the bytes as a file of that name, as the browser saves a download.
function saveBlob(blob, name) {
  const link = element("a", {href: URL.createObjectURL(blob), download: name});
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

function saveFile() {
  saveBlob(new Blob([JSON.stringify(state.scenario, null, 2) + "\n"],
    {type: "application/json"}), state.file);
}

// ---- results --------------------------------------------------------------

function formatValue(value, isRate) {
  if (value === null || value === undefined) return "n/a";
  if (isRate) return `${(value * 100).toFixed(2)}%`;
  return (Math.round(value) || 0).toLocaleString("en-US");  // no "-0"
}

function isRateMeasure(name) {
  return Boolean(state.model.measures.find((m) => m.name === name)?.is_rate);
}

function cell(tag, value, isRate, attributes = {}) {
  return element(tag, {...attributes, "data-value": value === null ? "null" : String(value),
    text: formatValue(value, isRate)});
}

// One column per run, one row per figure: narrow enough for any window.
function showSummary(document) {
  const runs = document.runs;
  const percentileNames = Object.keys(runs[0].percentiles)
    .sort((a, b) => Number(a.slice(1)) - Number(b.slice(1)));
  const shareBelow = (run) => run.share_below_threshold === null ? "n/a"
    : `${(run.share_below_threshold * 100).toFixed(1)}% < ` +
      `${formatValue(run.threshold, isRateMeasure(run.measure))}`;
  const rows = [
    ["Mean", "mean", (run) => run.mean],
    ["Standard error", "standard-error", (run) => run.standard_error],
    ...percentileNames.map((p) => [p, `percentile ${p}`, (run) => run.percentiles[p]]),
  ];
  const table = element("table", {class: "summary-table", id: "summary-table"},
    element("caption", {text: `Summary: ${document.trial_count.toLocaleString("en-US")} ` +
      `trials a run, seed ${document.seed}`}),
    element("thead", {}, element("tr", {}, element("th", {scope: "col", text: "Figure"}),
      ...runs.map((run) => element("th", {scope: "col", text: run.measure})))));
  const body = element("tbody");
  for (const [title, name, value] of rows) {
    body.append(element("tr", {}, element("th", {scope: "row", text: title}),
      ...runs.map((run) => cell("td", value(run), isRateMeasure(run.measure), {class: name}))));
  }
  body.append(element("tr", {}, element("th", {scope: "row", text: "Share below"}),
    ...runs.map((run) => element("td", {class: "share-below",
      "data-value": String(run.share_below_threshold), text: shareBelow(run)}))));
  body.append(element("tr", {}, element("th", {scope: "row", text: "Trials without a result"}),
    ...runs.map((run) => element("td", {class: "failures",
      text: String(run.trials_without_result)}))));
  table.append(body);
  $("summary").replaceChildren(table);
}

// An SVG document from the server, placed into the page as an image with a
// name. It was drawn for its frame's width and is shown at 1:1, its text at
// the sizes it was laid out with.
function placeSvg(figure, svgText, label) {
  const parsed = new DOMParser().parseFromString(svgText, "image/svg+xml");
  const svg = document.importNode(parsed.documentElement, true);
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", label);
  const caption = figure.querySelector("figcaption");
  figure.replaceChildren(...(caption ? [caption] : []), svg);
  figure.hidden = false;
}

// The widths in CSS pixels the charts' frames give, within what the server
// draws: the first column of the charts' grid for the histogram and the
// S-curve (its columns are resolved whether or not a chart is shown), the
// whole row for the tornado.
function chartWidths() {
  const {narrowest, widest} = state.model.chart_widths;
  const fit = (w) => String(Math.min(widest, Math.max(narrowest, Math.floor(w))));
  const grid = $("charts");
  const column = parseFloat(getComputedStyle(grid).gridTemplateColumns) || grid.clientWidth;
  return {distribution: fit(column), tornado: fit(grid.clientWidth)};
}

function showDistributionCharts(data) {
  placeSvg($("histogram"), data.charts.histograms[0], `Histogram of ${data.runs[0].measure}`);
  placeSvg($("s-curve"), data.charts.cdf, "S-curve: the share of the trials at or below " +
    "each result");
}

function showTornado(data) {
  placeSvg($("tornado"), data.charts.tornado, "Tornado chart of the inputs");
}

// The requests the shown charts came from, and the widths they were drawn
// for, so that they can be drawn again for new widths.
const charts = {requests: null, drawn: null, timer: 0, redrawing: false};

// A request for charts as it is sent: the scenario copied, so that edits
// made later are not drawn into the shown results' charts.
function chartRequest(path, query) {
  return {path, query: new URLSearchParams(query), body: JSON.parse(JSON.stringify(state.scenario))};
}

function chartsShownFrom(requests, widths) {
  charts.requests = requests;
  charts.drawn = widths;
}

// Once the frames' widths have settled after a change, the shown charts are
// drawn again for them: one redraw at a time, and only of what changed.
function chartFramesResized() {
  clearTimeout(charts.timer);
  charts.timer = setTimeout(redrawCharts, 300);
}

async function redrawCharts() {
  if (!charts.requests || charts.redrawing) return;
  const widths = chartWidths();
  const stale = Object.keys(charts.requests).filter((k) => widths[k] !== charts.drawn[k]);
  if (!stale.length) return;
  charts.redrawing = true;
  const requests = charts.requests;
  try {
    for (const kind of stale) {
      const request = requests[kind];
      request.query.set("width", widths[kind]);
      const {status, data} = await api("POST", `${request.path}?${request.query}`, request.body);
      // A new run while this was drawn has charts of its own.
      if (charts.requests !== requests || status !== 200) return;
      (kind === "tornado" ? showTornado : showDistributionCharts)(data);
      charts.drawn[kind] = widths[kind];
    }
  } catch (e) {
    $("page-message").textContent = `The server could not be reached: ${e.message}`;
  } finally {
    charts.redrawing = false;
  }
  if (charts.requests === requests) chartFramesResized();
}

// The holding period's years, the year of sale marked, as the program prints them.
function showProforma(document) {
  const years = (document.years || []).filter((y) => y.year <= document.holding_years);
  if (!years.length) return;
  const keys = Object.keys(years[0]).filter((k) => k !== "year");
  const figures = [`initial investment ${formatValue(document.initial_investment)}`];
  if (document.npv !== undefined) {
    figures.push(`NPV at ${formatValue(document.discount_rate, true)}: ` +
      formatValue(document.npv));
  }
  if (document.irr !== undefined) figures.push(`IRR: ${formatValue(document.irr, true)}`);
  const table = element("table", {class: "proforma-table", id: "proforma-values"},
    element("caption", {text: `Without shocks, sold after year ${document.holding_years}: ` +
      figures.join("; ")}),
    element("thead", {}, element("tr", {}, element("th", {scope: "col", text: "Series"}),
      ...years.map((y) => element("th", {scope: "col",
        text: y.year === document.holding_years ? `${y.year} (sale)` : String(y.year)})))));
  const body = element("tbody");
  for (const key of keys) {
    body.append(element("tr", {}, element("th", {scope: "row", text: key}),
      ...years.map((y) => element("td", {class: y.year === document.holding_years ? "sale-year"
        : "", text: typeof y[key] === "number" ? formatValue(y[key]) : showText(y[key])}))));
  }
  table.append(body);
  $("proforma-table").replaceChildren(table);
  $("proforma").hidden = false;
}

// What the shown results were run from; while the form differs from it the
// results are marked stale.
function runInputs() {
  return sortedJson([state.scenario, $("run-measure").value, $("run-seed").value.trim()]);
}

// JSON text with each object's keys in order: a field emptied and typed
// again is the same input though it moves to the end of its object.
function sortedJson(value) {
  return JSON.stringify(value, (key, v) => v && typeof v === "object" && !Array.isArray(v)
    ? Object.fromEntries(Object.entries(v).sort(([x], [y]) => (x < y ? -1 : x > y ? 1 : 0)))
    : v);
}

function markStale() {
  const shown = state.shownInputs !== null;
  $("results").classList.toggle("stale", shown && runInputs() !== state.shownInputs);
  updateDownloads();
}

function showingResultsOf(inputs) {
  state.shownInputs = inputs;
  markStale();
}

function clearResults() {
  state.shownInputs = null;
  chartsShownFrom(null, null);
  state.downloads = null;
  updateDownloads();
  $("results").classList.remove("stale");
  $("summary").replaceChildren();
  for (const id of ["histogram", "s-curve", "proforma", "sensitivity"]) $(id).hidden = true;
  $("solve-answer").textContent = "";
}

async function run(event) {
  event.preventDefault();
  clearMessages();
  const inputs = runInputs();
  const sent = JSON.stringify(state.scenario);
  const query = new URLSearchParams({file: state.file});
  const measure = $("run-measure").value;
  if (measure) query.set("measure", measure);
  const seed = $("run-seed").value.trim();
  if (seed) query.set("seed", seed);
  const widths = chartWidths();
  query.set("width", widths.distribution);
  const runRequest = chartRequest("/api/run", query);
  chartsShownFrom(null, null);
  $("results").setAttribute("aria-busy", "true");
  $("results-status").textContent = "Running…";
  try {
    const {status, data} = await api("POST", `/api/run?${query}`, state.scenario);
    if (status !== 200) {
      clearResults();
      $("results-status").textContent = "The scenario was not run.";
      return showError(data);
    }
    showSummary(data);
    for (const w of data.warnings || []) showWarning(w);
    showDistributionCharts(data);
    runRequest.query.set("seed", String(data.seed));
    const requests = {distribution: runRequest};
    chartsShownFrom(requests, {distribution: widths.distribution});
    $("results-status").textContent = `Ran ${state.file} with seed ${data.seed}.`;
    offerDownloads(sent, {file: state.file, measure: data.runs[0].measure,
      seed: String(data.seed)});
    showingResultsOf(inputs);
    if (window.matchMedia("(max-width: 1099px)").matches) $("results").scrollIntoView();
    const usedMeasure = data.runs[0].measure;
    const decision = new URLSearchParams({measure: usedMeasure, seed: String(data.seed),
      file: state.file});
    const proforma = await api("POST", `/api/proforma?${new URLSearchParams({file: state.file})}`,
      state.scenario);
    $("proforma").hidden = proforma.status !== 200;
    if (proforma.status === 200) showProforma(proforma.data);
    decision.set("width", widths.tornado);
    const sensitivityRequest = chartRequest("/api/sensitivity", decision);
    const sensitivity = await api("POST", `/api/sensitivity?${decision}`, state.scenario);
    $("sensitivity").hidden = sensitivity.status !== 200;
    if (sensitivity.status === 200 && sensitivity.data.charts) {
      showTornado(sensitivity.data);
      if (charts.requests === requests) {
        requests.tornado = sensitivityRequest;
        charts.drawn.tornado = widths.tornado;
        chartFramesResized();  // in case a frame changed while these ran
      }
    }
  } catch (e) {
    $("results-status").textContent = "";
    $("page-message").textContent = `The server could not be reached: ${e.message}`;
  } finally {
    $("results").setAttribute("aria-busy", "false");
  }
}

// ---- downloads of the shown results --------------------------------------

// What the shown results were run from: the scenario as sent, and the
// query of each download, so that the report and each workbook hold what
// is on screen (the pro forma is shown for the file's own measure).
function offerDownloads(scenarioText, {file, measure, seed}) {
  state.downloads = {scenarioText, queries: {
    report: {file, measure, seed},
    run: {file, measure, seed},
    proforma: {file},
    sensitivity: {file, measure, seed},
  }};
}

// The buttons work while the shown results are those of the form.
function updateDownloads() {
  const current = state.downloads !== null && !$("results").classList.contains("stale");
  for (const id of ["download-report", "download-workbook"]) $(id).disabled = !current;
}

const DOWNLOAD_PATHS = {report: "/api/report", run: "/api/run.xlsx",
  proforma: "/api/proforma.xlsx", sensitivity: "/api/sensitivity.xlsx"};

async function download(kind, extra = {}) {
  if (state.downloads === null) return;
  clearMessages();
  const query = new URLSearchParams({...state.downloads.queries[kind], ...extra});
  const status = $("download-status");
  status.textContent = "Preparing the download…";
  try {
    const response = await fetch(`${DOWNLOAD_PATHS[kind]}?${query}`, {method: "POST",
      headers: {"Content-Type": "application/json"}, body: state.downloads.scenarioText});
    if (!response.ok) {
      status.textContent = "";
      return showError(await jsonOf(response));
    }
    const disposition = response.headers.get("Content-Disposition") || "";
    const name = /filename="([^"]+)"/.exec(disposition)?.[1] ?? "download";
    saveBlob(await response.blob(), name);
    status.textContent = `Saved ${name}.`;
  } catch (e) {
    status.textContent = "";
    $("page-message").textContent = `The server could not be reached: ${e.message}`;
  }
}

// The price to offer: the value of one input at which a statistic of the
// trials reaches a target, as `propsim solve` finds it.
async function solve(event) {
  event.preventDefault();
  clearMessages();
  const answer = $("solve-answer");
  const query = new URLSearchParams({file: state.file, vary: $("solve-vary").value.trim(),
    target: `${$("solve-statistic").value.trim()}=${$("solve-target").value.trim()}`});
  const measure = $("run-measure").value;
  if (measure) query.set("measure", measure);
  const seed = $("run-seed").value.trim();
  if (seed) query.set("seed", seed);
  answer.textContent = "Solving…";
  $("solve").setAttribute("aria-busy", "true");
  try {
    const {status, data} = await api("POST", `/api/solve?${query}`, state.scenario);
    if (status !== 200) {
      answer.textContent = "";
      return showError(data);
    }
    const rate = isRateMeasure(data.measure);
    answer.replaceChildren(element("strong", {id: "solve-value", "data-value": String(data.value),
      text: `${data.input} = ${formatValue(data.value, isPercent(data.input))}`}),
    ` gives ${data.statistic} of ${data.measure} = `,
    element("span", {id: "solve-achieved", "data-value": String(data.achieved),
      text: formatValue(data.achieved, rate)}),
    ` (target ${formatValue(data.target, rate)}, ${data.runs} runs, seed ${data.seed}).`);
  } catch (e) {
    answer.textContent = "";
    $("page-message").textContent = `The server could not be reached: ${e.message}`;
  } finally {
    $("solve").setAttribute("aria-busy", "false");
  }
}

async function start() {
  $("scenario-form").addEventListener("submit", run);
  $("scenario-form").addEventListener("input", () => {
    if (state.shownInputs !== null) $("results").classList.add("stale");
  });
  $("scenario-form").addEventListener("change", markStale);
  $("solve-form").addEventListener("submit", solve);
  $("load-example").addEventListener("click", loadExample);
  $("new-scenario").addEventListener("click", newScenario);
  $("open-file").addEventListener("change", (e) => {
    if (e.target.files.length) openFile(e.target.files[0]);
    e.target.value = "";
  });
  $("save-file").addEventListener("click", saveFile);
  new ResizeObserver(chartFramesResized).observe($("charts"));
  // After the form's own listener has marked the results stale.
  $("scenario-form").addEventListener("input", updateDownloads);
  $("download-report").addEventListener("click",
    () => download("report", {paper: $("report-paper").value}));
  $("download-workbook").addEventListener("click", () => download($("workbook-kind").value));
  const [model, examples] = await Promise.all([api("GET", "/api/model"),
    api("GET", "/api/examples")]);
  state.model = model.data;
  state.fields = model.data.fields;
  for (const m of state.model.measures) {
    $("run-measure").append(element("option", {value: m.name, text: m.name}));
  }
  for (const e of examples.data) {
    $("example-choice").append(element("option", {value: e.name, text: e.title || e.name}));
  }
  await newScenario();
  document.body.dataset.ready = "true";
}

start();
