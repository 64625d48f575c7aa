// The tavik, drawn once as SVG markup so every place that shows it (corner,
// dojo, whack leap) gets the same frog with the wearer's belt colour.
function frog(belt, extra) {
  var c = belt || '#f4f1e8';
  return '<svg class="frog-art ' + (extra || '') + '" viewBox="0 0 120 112" aria-hidden="true" focusable="false">' +
    '<ellipse class="f-shadow" cx="60" cy="106" rx="40" ry="5"/>' +
    '<g class="f-body">' +
    '<ellipse class="f-skin" cx="22" cy="92" rx="17" ry="11"/>' +
    '<ellipse class="f-skin" cx="98" cy="92" rx="17" ry="11"/>' +
    '<ellipse class="f-skin" cx="60" cy="70" rx="45" ry="33"/>' +
    '<ellipse class="f-belly" cx="60" cy="80" rx="29" ry="20"/>' +
    '<rect x="22" y="79" width="76" height="8" rx="3" fill="' + c + '" class="f-belt"/>' +
    '<path d="M56 87 l-6 12 l6 -2 l2 -10 z M64 87 l6 12 l-6 -2 l-2 -10 z" fill="' + c + '" class="f-belt"/>' +
    '<rect x="54" y="77" width="12" height="12" rx="3" fill="' + c + '" class="f-belt f-knot"/>' +
    '<ellipse class="f-skin" cx="42" cy="102" rx="10" ry="5"/>' +
    '<ellipse class="f-skin" cx="78" cy="102" rx="10" ry="5"/>' +
    '<g class="f-head">' +
    '<circle class="f-skin" cx="37" cy="40" r="17"/>' +
    '<circle class="f-skin" cx="83" cy="40" r="17"/>' +
    '<circle class="f-eye" cx="37" cy="39" r="11"/>' +
    '<circle class="f-eye" cx="83" cy="39" r="11"/>' +
    '<circle class="f-pupil" cx="39" cy="41" r="5.5"/>' +
    '<circle class="f-pupil" cx="81" cy="41" r="5.5"/>' +
    '<circle class="f-glint" cx="41" cy="38.5" r="1.8"/>' +
    '<circle class="f-glint" cx="83" cy="38.5" r="1.8"/>' +
    '<g class="f-lids"><ellipse class="f-skin" cx="37" cy="39" rx="12" ry="12"/><ellipse class="f-skin" cx="83" cy="39" rx="12" ry="12"/></g>' +
    '<ellipse class="f-cheek" cx="30" cy="62" rx="6" ry="3.5"/>' +
    '<ellipse class="f-cheek" cx="90" cy="62" rx="6" ry="3.5"/>' +
    '<path class="f-mouth" d="M45 60 Q60 70 75 60"/>' +
    '</g></g></svg>';
}

export { frog };
