// The front page: the archive's streams (availability extent), the chart of
// what it holds in the last 30 days of its data (availability query, drawn
// as SVG), and a form that builds a dataselect request.
"use strict";

const availability = "/fdsnws/availability/1/";
const dataselect = "/fdsnws/dataselect/1/query";
const day = 86400000;
const svgNS = "http://www.w3.org/2000/svg";

// "2024-05-01T12:00:00", the form of a time in a request.
function requestTime(ms) {
  return new Date(ms).toISOString().replace(/\.\d+Z$/, "");
}

// The datasources of an availability answer; none for "no data" (204).
async function datasources(url) {
  const answer = await fetch(url);
  if (answer.status === 204) return [];
  if (!answer.ok) throw new Error(url + ": " + answer.status + " " + (await answer.text()));
  return (await answer.json()).datasources;
}

function streamId(d) {
  return [d.network, d.station, d.location, d.channel].join(".");
}

function cell(row, text, className) {
  const td = row.insertCell();
  td.textContent = text;
  if (className) td.className = className;
}

function svgElement(name, attributes) {
  const element = document.createElementNS(svgNS, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  return element;
}

// One row per stream, a bar for every span of data between start and end.
function drawChart(sources, start, end) {
  const streams = [...new Set(sources.map(streamId))].sort();
  const label = 150, width = 900, rowHeight = 22, top = 20;
  const height = top + rowHeight * streams.length + 10;
  const svg = svgElement("svg", { id: "availability-chart", width, height,
    viewBox: `0 0 ${width} ${height}`, role: "img" });
  const x = (t) => label + ((t - start) / (end - start)) * (width - label - 10);
  for (let d = Math.ceil(start / day) * day; d <= end; d += day) {
    svg.appendChild(svgElement("line", { class: "grid", x1: x(d), x2: x(d), y1: top - 5,
      y2: height - 5 }));
    if (new Date(d).getUTCDate() % 5 === 1) {
      const text = svgElement("text", { x: x(d) + 2, y: 12 });
      text.textContent = new Date(d).toISOString().slice(5, 10);
      svg.appendChild(text);
    }
  }
  streams.forEach((id, i) => {
    const group = svgElement("g", { class: "stream", "data-stream": id });
    const y = top + i * rowHeight;
    const text = svgElement("text", { x: 4, y: y + 15 });
    text.textContent = id;
    group.appendChild(text);
    for (const source of sources.filter((s) => streamId(s) === id)) {
      for (const [from, to] of source.timespans) {
        const a = Math.max(start, Date.parse(from)), b = Math.min(end, Date.parse(to));
        if (b <= a) continue;
        group.appendChild(svgElement("rect", { class: "span", x: x(a), y: y + 4,
          width: Math.max(1, x(b) - x(a)), height: rowHeight - 8 }));
      }
    }
    svg.appendChild(group);
  });
  const chart = document.getElementById("chart");
  chart.replaceChildren(svg);
}

function updateLink() {
  const form = document.getElementById("request");
  const parameters = new URLSearchParams();
  for (const name of ["net", "sta", "loc", "cha", "start", "end"]) {
    const value = form.elements[name].value.trim();
    if (value !== "") parameters.set(name, value);
  }
  const link = document.getElementById("dataselect-link");
  link.href = dataselect + "?" + parameters.toString();
  link.textContent = location.origin + link.getAttribute("href");
}

async function main() {
  for (const span of document.querySelectorAll(".host")) span.textContent = location.origin;
  const form = document.getElementById("request");
  form.addEventListener("input", updateLink);
  updateLink();
  const title = document.getElementById("chart-title");
  let sources;
  try {
    sources = await datasources(availability + "extent?format=json");
  } catch (error) {
    title.textContent = "The archive's availability cannot be read: " + error.message;
    return;
  }
  if (sources.length === 0) {
    title.textContent = "The archive holds no data yet.";
    return;
  }
  const body = document.querySelector("#streams tbody");
  for (const s of sources) {
    const row = body.insertRow();
    cell(row, s.network);
    cell(row, s.station);
    cell(row, s.location === "" ? "--" : s.location);
    cell(row, s.channel);
    cell(row, s.quality);
    cell(row, String(s.samplerate), "number");
    cell(row, s.earliest);
    cell(row, s.latest);
  }
  // The last 30 days up to now, or up to the archive's latest data when
  // that is older.
  const latest = Math.max(...sources.map((s) => Date.parse(s.latest)));
  const end = Math.min(Date.now(), latest + day);
  const start = end - 30 * day;
  title.textContent = "What the archive holds from " + requestTime(start) + " to " +
    requestTime(end) + " (UTC):";
  const spans = await datasources(availability + "query?format=json&merge=samplerate,quality" +
    "&starttime=" + requestTime(start) + "&endtime=" + requestTime(end));
  drawChart(spans, start, end);
  // The form starts at the last ten minutes of the first stream.
  const first = sources[0];
  const last = Date.parse(first.latest);
  form.elements.net.value = first.network;
  form.elements.sta.value = first.station;
  form.elements.loc.value = first.location === "" ? "--" : first.location;
  form.elements.cha.value = first.channel;
  form.elements.start.value = requestTime(last - 600000);
  form.elements.end.value = requestTime(last);
  updateLink();
}

main();
