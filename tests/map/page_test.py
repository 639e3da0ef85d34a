#!/usr/bin/env python3
"""Opens map.html files in headless Chromium through Selenium and checks
them as a user would: no console error, the canvas drawn in the cluster
colours, a search for a known unit finds it and shows its details, hovering
a vertex shows its tooltip, and the cluster filter hides the other clusters.
At country level the switch to the world map draws the countries' outlines,
and the search and the tooltip work there too.

usage: page_test.py [--screenshots DIR] --map MAP.HTML LABEL [--map ...]
"""
import argparse
import io
import os
import pathlib
import sys
import tempfile
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select


def make_driver(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ('--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--window-size=1280,900',
                 '--user-data-dir=' + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def wait_for(condition, what, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError('timed out waiting for ' + what)


def colour_counts(driver, colours):
    """Pixels of the canvas's screenshot in each colour, exactly."""
    canvas = driver.find_element(By.ID, 'map')
    image = Image.open(io.BytesIO(canvas.screenshot_as_png)).convert('RGB')
    wanted = {tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)): c for c in colours}
    counts = dict.fromkeys(colours, 0)
    for pixel, count in ((p, n) for n, p in image.getcolors(image.width * image.height)):
        if pixel in wanted:
            counts[wanted[pixel]] += count
    return counts


def check_map(driver, path, label, screenshots):
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    driver.get(pathlib.Path(path).resolve().as_uri())
    wait_for(lambda: driver.execute_script('return window.mapFirstDrawMs !== undefined'),
             'the first draw')
    first_draw = driver.execute_script('return window.mapFirstDrawMs')
    clusters = driver.execute_script(
        'return JSON.parse(document.getElementById("map-data").textContent).clusters'
        '.map(c => [c.number, window.wosnetMap.colourOf(c.number)])')
    palette_clusters = [(number, colour) for number, colour in clusters if number <= 18]
    colours = [colour for _, colour in palette_clusters]
    if screenshots:
        driver.save_screenshot(os.path.join(screenshots, pathlib.Path(path).stem + '-whole.png'))

    # The canvas is drawn in the cluster colours.
    counts = colour_counts(driver, colours)
    present = [c for c in colours if counts[c] >= 10]
    expect(len(present) >= min(len(colours), 2) and len(colours) > 0,
           'cluster colours on the canvas: %r' % counts)

    # A search for the known unit finds it and shows its details.
    search = driver.find_element(By.ID, 'search')
    search.clear()
    search.send_keys(label)
    search.send_keys(Keys.ENTER)
    details = driver.find_element(By.ID, 'details')
    try:
        wait_for(lambda: details.is_displayed() and label in details.text, 'the details of ' + label, 5)
        expect('Documents' in details.text and 'Cluster' in details.text,
               'details without documents or cluster: %r' % details.text)
    except AssertionError as error:
        failures.append(str(error))
    if screenshots:
        driver.save_screenshot(os.path.join(screenshots, pathlib.Path(path).stem + '-search.png'))

    # Hovering the vertex found shows its tooltip.
    canvas = driver.find_element(By.ID, 'map')
    found = driver.execute_script('return window.wosnetMap.find(arguments[0])[0]', label)
    x, y = driver.execute_script('return window.wosnetMap.screenOf(arguments[0])', found)
    size = canvas.size
    ActionChains(driver).move_to_element_with_offset(
        canvas, int(round(x - size['width'] / 2)), int(round(y - size['height'] / 2))).perform()
    tooltip = driver.find_element(By.ID, 'tooltip')
    try:
        wait_for(lambda: tooltip.is_displayed() and label in tooltip.text, 'the tooltip', 5)
        expect('Strongest partners' in tooltip.text or 'Links' in tooltip.text,
               'tooltip without links: %r' % tooltip.text)
    except AssertionError as error:
        failures.append(str(error))
    if screenshots:
        driver.save_screenshot(os.path.join(screenshots, pathlib.Path(path).stem + '-hover.png'))

    world = driver.execute_script(
        'return JSON.parse(document.getElementById("map-data").textContent).world || null')
    if world:
        check_world(driver, path, label, world, screenshots, expect, failures)

    # The cluster filter shows only the cluster chosen, from the whole view.
    ActionChains(driver).move_to_element(driver.find_element(By.ID, 'title')).perform()
    driver.get(pathlib.Path(path).resolve().as_uri())
    wait_for(lambda: driver.execute_script('return window.mapFirstDrawMs !== undefined'),
             'the first draw again')
    if len(palette_clusters) >= 2:
        number, colour = palette_clusters[1]
        driver.find_element(By.CSS_SELECTOR, '#clusters li[data-cluster="%d"]' % number).click()
        time.sleep(0.3)
        counts = colour_counts(driver, colours)
        expect(counts[colour] >= 10, 'cluster %d not drawn alone: %r' % (number, counts))
        others = {c: k for c, k in counts.items() if c != colour and k > 0}
        expect(not others, 'other clusters drawn with cluster %d selected: %r' % (number, others))
        if screenshots:
            driver.save_screenshot(os.path.join(screenshots, pathlib.Path(path).stem + '-filter.png'))

    severe = [entry for entry in driver.get_log('browser') if entry['level'] == 'SEVERE']
    expect(not severe, 'console errors: %r' % severe)
    print('%s: first draw %.0f ms, %d clusters, %s' %
          (path, first_draw, len(clusters), 'ok' if not failures else 'FAILED'))
    for failure in failures:
        print('  FAIL: ' + failure)
    return failures


def hover(driver, i):
    canvas = driver.find_element(By.ID, 'map')
    x, y = driver.execute_script('return window.wosnetMap.screenOf(arguments[0])', i)
    size = canvas.size
    ActionChains(driver).move_to_element_with_offset(
        canvas, int(round(x - size['width'] / 2)), int(round(y - size['height'] / 2))).perform()


def check_world(driver, path, label, world, screenshots, expect, failures):
    """The switch to the world view: outlines in their fills, the legend of
    the shading, the unit found and its tooltip at its country, and back."""
    ActionChains(driver).move_to_element(driver.find_element(By.ID, 'title')).perform()
    switch = driver.find_element(By.ID, 'view')
    expect(switch.is_displayed(), 'no view switch at country level')
    Select(switch).select_by_value('world')
    time.sleep(0.3)
    expect(driver.execute_script('return window.wosnetMap.view()') == 'world',
           'the switch did not show the world')
    fills = sorted({fill for fill, _ in world['outlines']})
    counts = colour_counts(driver, fills)
    expect(counts.get(world['land'], 0) > 1000, 'no land drawn in the world view: %r' % counts)
    shaded = [c for c in fills if c != world['land'] and counts[c] > 0]
    expect(shaded, 'no country shaded by documents: %r' % counts)
    expect(driver.find_element(By.ID, 'worldbar').is_displayed(), 'no legend of the shading')
    found = driver.execute_script('return window.wosnetMap.find(arguments[0])[0]', label)
    on_map = driver.execute_script('return window.wosnetMap.onMap(arguments[0])', found)
    if on_map:
        hover(driver, found)
        tooltip = driver.find_element(By.ID, 'tooltip')
        try:
            wait_for(lambda: tooltip.is_displayed() and label in tooltip.text,
                     'the tooltip on the world', 5)
        except AssertionError as error:
            failures.append(str(error))
    if screenshots:
        driver.save_screenshot(os.path.join(screenshots, pathlib.Path(path).stem + '-world.png'))
    search = driver.find_element(By.ID, 'search')
    search.clear()
    search.send_keys(label)
    search.send_keys(Keys.ENTER)
    details = driver.find_element(By.ID, 'details')
    try:
        wait_for(lambda: details.is_displayed() and label in details.text,
                 'the details of ' + label + ' on the world', 5)
    except AssertionError as error:
        failures.append(str(error))
    # A unit off the world map, searched for, brings the layout back.
    expected_view = 'world' if on_map else 'layout'
    expect(driver.execute_script('return window.wosnetMap.view()') == expected_view,
           'the view after the search: expected ' + expected_view)
    Select(switch).select_by_value('layout')
    time.sleep(0.2)
    expect(driver.execute_script('return window.wosnetMap.view()') == 'layout',
           'the switch did not bring the layout back')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--map', nargs=2, action='append', metavar=('HTML', 'LABEL'), required=True)
    parser.add_argument('--screenshots')
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory() as profile:
        driver = make_driver(profile)
        try:
            for path, label in args.map:
                failures += check_map(driver, path, label, args.screenshots)
        finally:
            driver.quit()
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
